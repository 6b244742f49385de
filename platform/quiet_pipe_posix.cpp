#include "platform/quiet_pipe.h"

#include <csignal>
#include <ctime>
#include <pthread.h>

namespace KORVEL::platform {

namespace {

sigset_t sigpipe_only() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGPIPE);
    return set;
}

bool sigpipe_pending() {
    sigset_t pending;
    sigemptyset(&pending);
    sigpending(&pending);
    return sigismember(&pending, SIGPIPE) == 1;
}

// Consumes a pending SIGPIPE, if there is one, without waiting.
void take_pending_sigpipe(const sigset_t& pipe_only) {
    const timespec no_wait{0, 0};
    sigtimedwait(&pipe_only, nullptr, &no_wait);
}

// run_quietly for a write to stream, or to an unknown stream when it is null.
// Each signal call costs a system call, as much as the write of a short
// command line itself, so the usual case makes only the two that block and
// restore SIGPIPE.
void run_blocked(void (*write)(void* context), void* context, std::FILE* stream, const bool* raised) {
    const sigset_t pipe_only = sigpipe_only();
    sigset_t saved;
    pthread_sigmask(SIG_BLOCK, &pipe_only, &saved);
    if (sigismember(&saved, SIGPIPE) == 1) {
        // The host blocks SIGPIPE itself, so a pending one may be the host's;
        // only one raised by our own write may be taken away.
        const bool pending_before = sigpipe_pending();
        write(context);
        if (!pending_before && sigpipe_pending()) {
            take_pending_sigpipe(pipe_only);
        }
        return;  // the mask is as the host left it
    }
    // The mask goes back even when write throws (memory running out while
    // rows are formatted): the host's thread must not keep SIGPIPE blocked.
    struct RestoreMask {
        const sigset_t* saved;
        ~RestoreMask() { pthread_sigmask(SIG_SETMASK, saved, nullptr); }
    } restore{&saved};
    // SIGPIPE was deliverable to this thread until now, so any pending one is
    // ours. Only a failed write raises it, and stdio marks a stream whose
    // write failed.
    write(context);
    const bool failed = raised != nullptr ? *raised : stream == nullptr || std::ferror(stream) != 0;
    if (failed) {
        take_pending_sigpipe(pipe_only);
    }
}

}  // namespace

void run_quietly(void (*write)(void* context), void* context) { run_blocked(write, context, nullptr, nullptr); }

void run_quietly_reported(void (*write)(void* context), void* context, const bool* raised) {
    run_blocked(write, context, nullptr, raised);
}

}  // namespace KORVEL::platform
