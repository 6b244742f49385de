#include "platform/default_gnuplot.h"

namespace KORVEL::platform {

// gnuplot 5 reads commands from a pipe with gnuplot.exe itself; the old
// pgnuplot.exe helper is gone.
std::string default_gnuplot_command() {
    return "\"C:\\Program Files\\gnuplot\\bin\\gnuplot.exe\"";
}

}  // namespace KORVEL::platform
