#ifndef KORVEL_ENGINE_PIPE_OUTPUT_H
#define KORVEL_ENGINE_PIPE_OUTPUT_H

#include <string>

namespace KORVEL {

class GnuplotProcess;

// Writes text and a line feed to gnuplot at once, without letting a dead
// gnuplot raise a signal in the host and without waiting past the write
// bound for one that does not read. A null process takes nothing.
void send_line(GnuplotProcess* process, const std::string& text);

}  // namespace KORVEL

#endif
