/*
 * Joins the text and its line feed in one buffer, so that both reach the process in one send.
 */
#include "engine/pipe_output.h"

#include "engine/gnuplot_process.h"

namespace KORVEL {

void send_line(GnuplotProcess* process, const std::string& text) {
    if (process == nullptr) {
        return;
    }
    std::string line;
    line.reserve(text.size() + 1);
    line += text;
    line += '\n';
    process->send(line.data(), line.size());
}

}  // namespace KORVEL
