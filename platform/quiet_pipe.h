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

// Writes size bytes of data to stream and flushes it, quietly.
void quiet_write(std::FILE* stream, const char* data, std::size_t size);

}  // namespace KORVEL::platform

#endif
