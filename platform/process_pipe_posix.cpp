#include "platform/process_pipe.h"

namespace KORVEL::platform {

std::FILE* process_pipe_open(const std::string& command_line) {
    // "e": close-on-exec, so a second gnuplot does not hold the first one's
    // pipe open and keep it from ever reading end-of-file.
    return ::popen(command_line.c_str(), "we");
}

int process_pipe_close(std::FILE* pipe) {
    return ::pclose(pipe);
}

}  // namespace KORVEL::platform
