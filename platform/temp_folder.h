#ifndef KORVEL_PLATFORM_TEMP_FOLDER_H
#define KORVEL_PLATFORM_TEMP_FOLDER_H

#include <string>

namespace KORVEL::platform {

// The folder for Korvel's own files (mouse script, plots' private folders),
// private to the current user and ending with the path separator; empty
// text only when no such folder can be had at all. On POSIX:
// ${TMPDIR:-/tmp}/korvel-<uid>/, created with mode 0700 and accepted only as
// a real folder owned by the user; failing that, a fresh one of our own
// (korvel-<uid>-XXXXXX, mode 0700) in the same place or in /tmp. On Windows:
// %TEMP%\korvel-<SID>\ with the user's own access list, emptied when it was
// there before; failing that, korvel-<SID>-XXXXXXXX there, or
// %ProgramData%\Korvel\<SID>\, whose shared parent must be safe from other
// users.
std::string system_temp_folder();

// Why the last system_temp_folder() found no folder, naming the folder it
// refused; empty when it found one or has no reason to give.
std::string temp_folder_refusal();

}  // namespace KORVEL::platform

#endif
