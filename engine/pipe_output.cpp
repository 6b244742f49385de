#include "engine/pipe_output.h"

#include "platform/quiet_pipe.h"

namespace KORVEL {

void send_line(std::FILE* pipe, const std::string& text) {
    const std::string line = text + "\n";
    platform::quiet_write(pipe, line.data(), line.size());
}

}  // namespace KORVEL
