#ifndef KORVEL_ENGINE_WHOLE_FILE_H
#define KORVEL_ENGINE_WHOLE_FILE_H

#include <cstdio>
#include <functional>
#include <string>

namespace KORVEL {

// Makes a fresh private file at path (see platform::private_file_create) and
// has write put its bytes into it. Empty when every byte was written and the
// file closed cleanly; otherwise the system's reason, and the file is gone:
// gnuplot must never load a file that stops short.
std::string write_whole_file(const std::string& path, const std::function<void(std::FILE*)>& write);

}  // namespace KORVEL

#endif
