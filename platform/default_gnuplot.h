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

// The command line to start for path_exe, and why its program is missing
// when it plainly is (as missing_program tells).
struct GnuplotCommand {
    std::string line;
    std::optional<std::string> missing;
};

// On POSIX path_exe itself. On Windows, while path_exe is still the default
// and that gnuplot.exe does not exist, the first gnuplot.exe found in the
// other standard install folder or on PATH, quoted; when there is none,
// missing lists every place looked at.
GnuplotCommand locate_gnuplot(const std::string& path_exe);

}  // namespace KORVEL::platform

#endif
