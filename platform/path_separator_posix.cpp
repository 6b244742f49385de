/*
 * The POSIX build's answer is a constant, with no system call.
 */
#include "platform/path_separator.h"

namespace KORVEL::platform {

char path_separator() { return '/'; }

}  // namespace KORVEL::platform
