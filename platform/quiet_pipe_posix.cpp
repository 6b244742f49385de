#include "platform/quiet_pipe.h"

#include <csignal>
#include <ctime>
#include <pthread.h>

namespace KORVEL::platform {

void run_quietly(void (*write)(void* context), void* context) {
    sigset_t pipe_only;
    sigemptyset(&pipe_only);
    sigaddset(&pipe_only, SIGPIPE);

    // A SIGPIPE already pending belongs to the host; only one raised by our
    // own write may be taken away.
    sigset_t pending;
    sigemptyset(&pending);
    sigpending(&pending);
    const bool pending_before = sigismember(&pending, SIGPIPE) == 1;

    sigset_t saved;
    pthread_sigmask(SIG_BLOCK, &pipe_only, &saved);
    write(context);

    if (!pending_before) {
        sigemptyset(&pending);
        sigpending(&pending);
        if (sigismember(&pending, SIGPIPE) == 1) {
            const timespec no_wait{0, 0};
            sigtimedwait(&pipe_only, nullptr, &no_wait);
        }
    }
    pthread_sigmask(SIG_SETMASK, &saved, nullptr);
}

void quiet_write(std::FILE* stream, const char* data, std::size_t size) {
    if (stream == nullptr) {
        return;
    }
    quietly([&] {
        std::fwrite(data, 1, size, stream);
        std::fflush(stream);
    });
}

}  // namespace KORVEL::platform
