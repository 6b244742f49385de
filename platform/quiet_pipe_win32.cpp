#include "platform/quiet_pipe.h"

namespace KORVEL::platform {

// Windows raises no signal for a write to a pipe whose reader has gone: the
// write just fails and the stream's error state shows it.
void run_quietly(void (*write)(void* context), void* context) {
    write(context);
}

void quiet_write(std::FILE* stream, const char* data, std::size_t size) {
    if (stream == nullptr) {
        return;
    }
    std::fwrite(data, 1, size, stream);
    std::fflush(stream);
}

}  // namespace KORVEL::platform
