#ifndef KORVEL_ENGINE_PIPE_OUTPUT_H
#define KORVEL_ENGINE_PIPE_OUTPUT_H

#include <cstdio>
#include <string>

namespace KORVEL {

// Writes text and a line feed to the pipe and flushes it, without letting a
// dead gnuplot raise a signal in the host. A null pipe takes nothing; write
// errors are ignored.
void send_line(std::FILE* pipe, const std::string& text);

// The C text, or the empty text for a null pointer.
inline std::string text_or_empty(const char* text) {
    return text != nullptr ? std::string(text) : std::string();
}

}  // namespace KORVEL

#endif
