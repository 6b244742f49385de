#ifndef KORVEL_PLATFORM_PRIVATE_FOLDER_H
#define KORVEL_PLATFORM_PRIVATE_FOLDER_H

#include <string>

namespace KORVEL::platform {

// Creates a new folder with a fresh, unguessable name that starts with
// prefix, inside parent (which ends with the path separator, or is empty for
// nothing to be made), readable by the user only. Returns it with a trailing
// separator, or the empty text when it cannot be made. Never reuses a folder
// that exists.
std::string make_private_folder(const std::string& parent, const std::string& prefix);

// Removes the folders in parent (ending with the path separator) whose names
// start with prefix, that the user owns and that no running program holds,
// with the files in them: what an ended process (a killed Excel) left
// behind. A folder is held while any file in it is open; it is then left
// whole. On POSIX nothing is removed: an open file there can be deleted all
// the same, so a running plot's folder cannot be told from a leftover one.
void remove_unheld_folders(const std::string& parent, const std::string& prefix);

}  // namespace KORVEL::platform

#endif
