#ifndef KORVEL_PLATFORM_TEMP_FOLDER_H
#define KORVEL_PLATFORM_TEMP_FOLDER_H

#include <string>

namespace KORVEL::platform {

// The folder for Korvel's own files (mouse script, exchange file), private to
// the current user and ending with the path separator; empty text when the
// system gives no usable folder. On POSIX: ${TMPDIR:-/tmp}/korvel-<uid>/,
// created with mode 0700 and accepted only as a real folder owned by the user.
std::string system_temp_folder();

}  // namespace KORVEL::platform

#endif
