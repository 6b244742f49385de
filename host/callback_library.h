#ifndef KORVEL_HOST_CALLBACK_LIBRARY_H
#define KORVEL_HOST_CALLBACK_LIBRARY_H

#include <string>

#include "host/value.h"

namespace xlhost {

// The path of the callback library of a mode: installed beside the program
// (bin/../lib, or the program's own folder), else the one in the build tree.
std::string callback_library(Mode mode);

}  // namespace xlhost

#endif
