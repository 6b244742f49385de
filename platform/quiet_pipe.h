#ifndef KORVEL_PLATFORM_QUIET_PIPE_H
#define KORVEL_PLATFORM_QUIET_PIPE_H

#include <cstddef>
#include <cstdio>
#include <type_traits>

namespace KORVEL::platform {

// Runs write(context) so that writing to a pipe whose reader has gone raises
// no signal in the process: on POSIX, SIGPIPE is blocked on the calling thread
// for the call, one raised by it is consumed, and the thread's signal mask is
// restored. The process-wide disposition of SIGPIPE is never changed, so the
// host's own handling stays as it was. Write errors remain visible to the
// caller through the stream's error state. Should write throw, the mask is
// restored and the exception passes on.
void run_quietly(void (*write)(void* context), void* context);

// The same for any callable: quietly([&] { std::fputs(text, pipe); std::fflush(pipe); });
template <class Write>
void quietly(Write&& write) {
    using Callable = std::remove_reference_t<Write>;
    run_quietly([](void* context) { (*static_cast<Callable*>(context))(); }, &write);
}

// run_quietly for writes that report themselves whether one of them failed
// with EPIPE (*raised), so that a SIGPIPE needs taking away only then.
void run_quietly_reported(void (*write)(void* context), void* context, const bool* raised);

template <class Write>
void quietly_reported(Write&& write, const bool& raised) {
    using Callable = std::remove_reference_t<Write>;
    run_quietly_reported([](void* context) { (*static_cast<Callable*>(context))(); }, &write, &raised);
}

}  // namespace KORVEL::platform

#endif
