/*
 * Waits for writes in a folder through a non-blocking inotify descriptor, or through growing
 * sleeps when inotify cannot be set up. The constructor settles which of the two is used, and
 * reset and wait follow the descriptor it stored. Both read the event queue empty, so that writes
 * already reported do not end the next wait at once.
 */
#include "platform/file_watch.h"

#include <algorithm>
#include <cerrno>
#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>

namespace KORVEL::platform {

struct FolderWatch::State {
    int fd = -1;        // the inotify descriptor, -1 when pausing instead
    int pause_us = 20;  // the next pause, when pausing
};

namespace {

// Reads away the events that have arrived, without waiting.
void drain(int fd) {
    alignas(inotify_event) char buffer[4096];
    while (::read(fd, buffer, sizeof buffer) > 0) {
    }
}

}  // namespace

FolderWatch::FolderWatch(const std::string& folder) : state_(std::make_unique<State>()) {
    const int fd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (fd < 0) {
        return;
    }
    if (::inotify_add_watch(fd, folder.c_str(), IN_CLOSE_WRITE | IN_MODIFY) < 0) {
        ::close(fd);
        return;
    }
    state_->fd = fd;
}

FolderWatch::~FolderWatch() {
    if (state_->fd >= 0) {
        ::close(state_->fd);
    }
}

void FolderWatch::reset() {
    state_->pause_us = 20;
    if (state_->fd >= 0) {
        drain(state_->fd);
    }
}

void FolderWatch::wait(std::chrono::steady_clock::time_point deadline) {
    using namespace std::chrono;
    const auto left = duration_cast<microseconds>(deadline - steady_clock::now()).count();
    if (left <= 0) {
        return;
    }
    if (state_->fd >= 0) {
        pollfd watch{state_->fd, POLLIN, 0};
        // Rounded up, so 300 microseconds left become 1 ms; rounded down, poll would get 0 and a
        // caller that waits again would spin until the deadline.
        const int milliseconds = static_cast<int>(std::min<long long>((left + 999) / 1000, 1000 * 1000));
        if (::poll(&watch, 1, milliseconds) > 0) {
            drain(state_->fd);
        }
        return;
    }
    const int pause = static_cast<int>(std::min<long long>(state_->pause_us, left));
    state_->pause_us = std::min(state_->pause_us * 2, 2000);
    timespec request{0, static_cast<long>(pause) * 1000L};
    // After a signal nanosleep has put the unslept rest in request, so the loop sleeps only that.
    while (::nanosleep(&request, &request) != 0 && errno == EINTR) {
    }
}

}  // namespace KORVEL::platform
