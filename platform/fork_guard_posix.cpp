#include "platform/fork_guard.h"

#include <fcntl.h>
#include <mutex>
#include <pthread.h>
#include <unistd.h>
#include <vector>

namespace KORVEL::platform {

namespace {

// The listed descriptors and their lock. Never destroyed: a fork during the
// host's exit, or a Plot released after the statics went, still finds them.
// The lock is a plain mutex on purpose: the fork handlers below take it in
// the parent and let it go in the child, whose one thread has another id
// than the thread that took it, which a recursive or checking mutex refuses.
struct Guarded {
    std::mutex lock;
    std::vector<int> fds;
    // Other locks a fork takes first. Only ever added to, under lock.
    std::vector<std::mutex*> others;
};

Guarded& guarded() {
    static auto* list = new Guarded();
    return *list;
}

// Held across the fork, so that the child's copy of the list is whole and
// its lock is free of any other thread's hold.
void before_fork() {
    Guarded& list = guarded();
    list.lock.lock();
    // The list of others does not change while the lock is held; theirs
    // are taken after it here, and nobody takes it under one of them.
    for (std::mutex* other : list.others) {
        other->lock();
    }
}

void free_others(Guarded& list) {
    for (std::mutex* other : list.others) {
        other->unlock();
    }
}

void after_fork_in_parent() {
    Guarded& list = guarded();
    free_others(list);
    list.lock.unlock();
}

// Runs in the child, which has one thread: only async-signal-safe calls.
// The copies of gnuplot's pipe would otherwise keep its input open for as
// long as the child lives, and a close in the parent would not end gnuplot.
void after_fork_in_child() {
    Guarded& list = guarded();
    if (!list.fds.empty()) {
        const int null = ::open("/dev/null", O_RDWR | O_CLOEXEC);
        if (null >= 0) {
            for (const int fd : list.fds) {
                ::dup3(null, fd, O_CLOEXEC);
            }
            ::close(null);
        }
    }
    free_others(list);
    list.lock.unlock();
}

void install_fork_handlers() {
    static const int installed = ::pthread_atfork(before_fork, after_fork_in_parent, after_fork_in_child);
    (void)installed;
}

}  // namespace

long current_process_id() { return static_cast<long>(::getpid()); }

DescriptorsHeld::DescriptorsHeld() {
    // Installed before the first hold, and so before anything is listed.
    install_fork_handlers();
    guarded().lock.lock();
}

DescriptorsHeld::~DescriptorsHeld() { guarded().lock.unlock(); }

void guard_descriptor(int fd, const DescriptorsHeld&) {
    if (fd >= 0) {
        guarded().fds.push_back(fd);
    }
}

void unguard_descriptor(int fd, const DescriptorsHeld&) {
    std::vector<int>& fds = guarded().fds;
    for (auto it = fds.begin(); it != fds.end(); ++it) {
        if (*it == fd) {
            fds.erase(it);
            return;
        }
    }
}

void hold_across_fork(std::mutex& lock) {
    const DescriptorsHeld held;
    guarded().others.push_back(&lock);
}

}  // namespace KORVEL::platform
