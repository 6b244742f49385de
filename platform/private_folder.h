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

}  // namespace KORVEL::platform

#endif
