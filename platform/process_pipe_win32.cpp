#include "platform/process_pipe.h"

#include <stdio.h>

namespace KORVEL::platform {

// _popen runs the line through "cmd.exe /c", so a quoted program path with a
// blank reaches cmd as one word. The run-time keeps its own end of the pipe
// out of every child started later, so each gnuplot sees the end of its input.
std::FILE* process_pipe_open(const std::string& command_line) {
    return ::_popen(command_line.c_str(), "w");
}

int process_pipe_close(std::FILE* pipe) {
    return ::_pclose(pipe);
}

}  // namespace KORVEL::platform
