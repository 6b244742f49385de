#ifndef KORVEL_PLATFORM_DEFAULT_GNUPLOT_H
#define KORVEL_PLATFORM_DEFAULT_GNUPLOT_H

#include <string>

namespace KORVEL::platform {

// The command line that starts gnuplot until a program sets another: on
// POSIX "gnuplot" from PATH; on Windows the quoted path of gnuplot.exe in its
// standard install folder, quotes included, so the blank in "Program Files"
// reaches the command processor inside one word.
std::string default_gnuplot_command();

}  // namespace KORVEL::platform

#endif
