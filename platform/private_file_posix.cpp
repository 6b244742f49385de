#include "platform/private_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace KORVEL::platform {

// The old file is removed and a new one made, rather than truncated: a file
// truncated and written again makes ext4 start writing it back at its close
// (its guard for programs that replace files that way), and the next open
// that truncates it (gnuplot's set print) then waits for that, a large part
// of a query's time. Only a regular file is removed; a link or a folder in
// the file's place makes the call fail, and O_EXCL with O_NOFOLLOW refuses
// whatever appears there in between.
std::FILE* private_file_create(const std::string& path) {
    struct stat info {};
    if (::lstat(path.c_str(), &info) == 0) {
        if (!S_ISREG(info.st_mode) || ::unlink(path.c_str()) != 0) {
            return nullptr;
        }
    }
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        return nullptr;
    }
    std::FILE* file = ::fdopen(fd, "w");
    if (file == nullptr) {
        ::close(fd);
    }
    return file;
}

}  // namespace KORVEL::platform
