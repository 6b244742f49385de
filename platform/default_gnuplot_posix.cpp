#include "platform/default_gnuplot.h"

namespace KORVEL::platform {

std::string default_gnuplot_command() {
    return "gnuplot";
}

}  // namespace KORVEL::platform
