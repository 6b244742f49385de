#ifndef KORVEL_PLATFORM_DEFAULT_GNUPLOT_H
#define KORVEL_PLATFORM_DEFAULT_GNUPLOT_H

#include <optional>
#include <string>

namespace KORVEL::platform {

// The command line that starts gnuplot until a program sets another: on
// POSIX "gnuplot" from PATH; on Windows the quoted path of gnuplot.exe in its
// standard install folder, quotes included, so the blank in "Program Files"
// reaches the command processor inside one word.
std::string default_gnuplot_command();

// The command line to run for path_exe, and why nothing can run, if so.
struct GnuplotCommand {
    std::string line;
    std::optional<std::string> missing;
};

// path_exe itself, judged by missing_program. On Windows, the unchanged
// default whose program is missing becomes the first of the other usual
// places that holds gnuplot.exe (quoted); when none does, missing lists the
// places looked at.
GnuplotCommand locate_gnuplot(const std::string& path_exe);

}  // namespace KORVEL::platform

#endif
