#include "tools/korvel-sheet/run/book_watch.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace korvel_sheet {

namespace {

// The write end of the pipe that the signal handler wakes the wait through;
// -1 when no watch is alive.
volatile sig_atomic_t wake_fd = -1;
volatile sig_atomic_t stop_asked = 0;

// Only what is safe in a handler: a flag and one write that cannot block.
// A second signal ends the program at once, as the signal itself would: a
// run that waits for a gnuplot stuck in a long `pause` need not be sat out.
void on_stop_signal(int sig) {
    if (stop_asked) {
        struct sigaction standard {};
        standard.sa_handler = SIG_DFL;
        ::sigaction(sig, &standard, nullptr);
        ::raise(sig);
        return;
    }
    stop_asked = 1;
    const int fd = wake_fd;
    if (fd >= 0) {
        const char byte = 1;
        [[maybe_unused]] ssize_t written = ::write(fd, &byte, 1);
    }
}

// After a save, how long the file must stay quiet before it is read, and how
// often a folder that inotify refuses is looked at instead.
constexpr int settle_ms = 150;
constexpr int poll_ms = 250;

std::string folder_of(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string name_of(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// What tells one save from the next when the folder is polled.
struct Stamp {
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = -1;
    timespec modified{};
    bool operator!=(const Stamp& o) const {
        return device != o.device || inode != o.inode || size != o.size || modified.tv_sec != o.modified.tv_sec ||
               modified.tv_nsec != o.modified.tv_nsec;
    }
};

Stamp stamp_of(const std::string& path) {
    Stamp s;
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0) {
        s.device = st.st_dev;
        s.inode = st.st_ino;
        s.size = st.st_size;
        s.modified = st.st_mtim;
    }
    return s;
}

}  // namespace

struct BookWatch::State {
    std::string path;
    std::string name;  // the file's name in its folder, as inotify reports it
    int inotify = -1;  // -1: the folder is polled instead
    int wake[2] = {-1, -1};
    Stamp last;  // polling: the file as last seen
    struct sigaction old_int {};
    struct sigaction old_term {};

    // Reads the events that have arrived; true when one was a save of the file.
    bool saved_events() {
        alignas(inotify_event) char buffer[8192];
        bool saved = false;
        for (;;) {
            const ssize_t n = ::read(inotify, buffer, sizeof buffer);
            if (n <= 0) break;
            for (ssize_t at = 0; at < n;) {
                const auto* e = reinterpret_cast<const inotify_event*>(buffer + at);
                if (e->len > 0 && name == e->name && (e->mask & (IN_CLOSE_WRITE | IN_MOVED_TO))) saved = true;
                at += ssize_t(sizeof(inotify_event) + e->len);
            }
        }
        return saved;
    }

    // Polling: true when the file is not as it was last seen.
    bool stamp_changed() {
        const Stamp now = stamp_of(path);
        const bool changed = now != last;
        last = now;
        return changed;
    }

    // Waits up to `ms` for an event or a wake; true when the file was saved.
    bool wait_once(int ms) {
        pollfd fds[2] = {{wake[0], POLLIN, 0}, {inotify, POLLIN, 0}};
        const int pause = inotify >= 0 ? ms : ms < 0 ? poll_ms : std::min(ms, poll_ms);
        const int n = ::poll(fds, inotify >= 0 ? 2 : 1, pause);
        if (stop_asked) return false;
        if (inotify >= 0) return n > 0 && (fds[1].revents & POLLIN) && saved_events();
        return stamp_changed();
    }
};

BookWatch::BookWatch(const std::string& path) : state_(std::make_unique<State>()) {
    State& s = *state_;
    s.path = path;
    s.name = name_of(path);
    if (::pipe2(s.wake, O_CLOEXEC | O_NONBLOCK) != 0)
        throw std::runtime_error(std::string("cannot wait for saves: ") + std::strerror(errno));
    s.inotify = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (s.inotify >= 0 && ::inotify_add_watch(s.inotify, folder_of(path).c_str(), IN_CLOSE_WRITE | IN_MOVED_TO) < 0) {
        ::close(s.inotify);
        s.inotify = -1;
    }
    s.last = stamp_of(path);
    stop_asked = 0;
    wake_fd = s.wake[1];
    struct sigaction stop {};
    stop.sa_handler = on_stop_signal;
    sigemptyset(&stop.sa_mask);
    // Restarted calls keep the engine's reads and writes to gnuplot whole
    // when the signal comes during a calculation; the wait sees the flag.
    stop.sa_flags = SA_RESTART;
    ::sigaction(SIGINT, &stop, &s.old_int);
    ::sigaction(SIGTERM, &stop, &s.old_term);
}

BookWatch::~BookWatch() {
    State& s = *state_;
    ::sigaction(SIGINT, &s.old_int, nullptr);
    ::sigaction(SIGTERM, &s.old_term, nullptr);
    wake_fd = -1;
    if (s.inotify >= 0) ::close(s.inotify);
    ::close(s.wake[0]);
    ::close(s.wake[1]);
}

bool BookWatch::next_save() {
    State& s = *state_;
    for (;;) {
        if (stop_asked) return false;
        if (!s.wait_once(-1)) continue;
        // Saved: wait until the file stays quiet, so that a save in several
        // steps is read once, whole.
        while (s.wait_once(settle_ms)) {
        }
        return !stop_asked;
    }
}

}  // namespace korvel_sheet
