#ifndef KORVEL_PLATFORM_PROCESS_PIPE_H
#define KORVEL_PLATFORM_PROCESS_PIPE_H

#include <cstdio>
#include <string>

namespace KORVEL::platform {

// Runs command_line through the system's command processor with a pipe to the
// child's standard input, opened for writing in text mode. Null when the
// command processor cannot be started. The pipe is not inherited by children
// started later, so every gnuplot sees the end of its own input.
std::FILE* process_pipe_open(const std::string& command_line);

// Closes a pipe from process_pipe_open and waits for the child to end.
// Returns the child's status as the C run-time reports it, -1 on failure.
int process_pipe_close(std::FILE* pipe);

}  // namespace KORVEL::platform

#endif
