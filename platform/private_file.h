#ifndef KORVEL_PLATFORM_PRIVATE_FILE_H
#define KORVEL_PLATFORM_PRIVATE_FILE_H

#include <cstdio>
#include <string>

namespace KORVEL::platform {

// Creates or truncates the file at path for writing in text mode, readable
// and writable by the user only. Refuses (returns null) when the path names a
// symbolic link, so a planted link cannot redirect the write.
std::FILE* private_file_create(const std::string& path);

}  // namespace KORVEL::platform

#endif
