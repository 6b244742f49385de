#ifndef KORVEL_PLATFORM_PROGRAM_LOOKUP_WIN32_H
#define KORVEL_PLATFORM_PROGRAM_LOOKUP_WIN32_H

// Finding programs as cmd.exe finds them; Windows only.

#include <optional>
#include <string>

namespace KORVEL::platform {

// Narrow text (the ANSI code page) as a Windows wide string; throws
// std::runtime_error for text that is not valid in the code page.
std::wstring wide(const std::string& narrow);

// Whether path (ANSI code page) names an existing file, not a folder.
bool file_exists(const std::string& path);

// The value of an environment variable in the ANSI code page; nothing when
// it is unset or the code page cannot hold it.
std::optional<std::string> environment_value(const char* name);

// folder joined with name by one backslash.
std::string join_path(const std::string& folder, const std::string& name);

// The first folder of PATH that holds a file called name, joined with it.
std::optional<std::string> search_path(const std::string& name);

}  // namespace KORVEL::platform

#endif
