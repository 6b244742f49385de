#ifndef KORVEL_PLATFORM_PATH_SEPARATOR_H
#define KORVEL_PLATFORM_PATH_SEPARATOR_H

namespace KORVEL::platform {

// The character that ends a folder text: '/' on POSIX, '\\' on Windows.
char path_separator();

}  // namespace KORVEL::platform

#endif
