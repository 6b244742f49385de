#ifndef KORVEL_ENGINE_GNUPLOT_ERRORS_H
#define KORVEL_ENGINE_GNUPLOT_ERRORS_H

// Which of gnuplot's messages are errors. gnuplot writes each message as
// "line N: text" (after the quoted name of a file it loads), preceded by the
// command it read and a caret under the place it stopped; a warning says
// "warning:" after the colon. Everything else on its error output (print
// to it, fit's reports) is no error.

#include <optional>
#include <string>

namespace KORVEL {

// The first error in messages, as "gnuplot: line N: text", followed by
// " (in: command)" when gnuplot echoed the command; nothing when none is an error.
std::optional<std::string> first_gnuplot_error(const std::string& messages);

}  // namespace KORVEL

#endif
