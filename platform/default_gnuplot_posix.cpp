/*
 * Runs command lines as given, the default included, with no search for other installs.
 */
#include "platform/default_gnuplot.h"

#include "platform/child_process.h"

namespace KORVEL::platform {

std::string default_gnuplot_command() { return "gnuplot"; }

GnuplotCommand locate_gnuplot(const std::string& path_exe) {
    // line is filled even when missing is set.
    return GnuplotCommand{path_exe, missing_program(path_exe)};
}

}  // namespace KORVEL::platform
