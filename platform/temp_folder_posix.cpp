#include "platform/temp_folder.h"

#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace KORVEL::platform {

std::string system_temp_folder() {
    const char* tmpdir = std::getenv("TMPDIR");
    std::string base = (tmpdir != nullptr && *tmpdir != '\0') ? tmpdir : "/tmp";
    while (base.size() > 1 && base.back() == '/') {
        base.pop_back();
    }
    // gnuplot resolves the folder after its own cd commands, so a relative
    // TMPDIR is made absolute against the host's folder now.
    if (base.front() != '/') {
        char here[PATH_MAX];
        if (::getcwd(here, sizeof here) == nullptr) {
            return std::string();
        }
        base = std::string(here) + "/" + base;
    }
    const uid_t uid = ::getuid();
    const std::string folder = base + "/korvel-" + std::to_string(uid);
    // An existing entry is fine (EEXIST); whether it may be used is decided by
    // lstat alone, so a symlink or another user's folder planted under the
    // name is refused rather than followed.
    ::mkdir(folder.c_str(), 0700);
    // Opened without following a link, and checked through the descriptor,
    // so that what is checked is what gets repaired.
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        return std::string();
    }
    struct stat info {};
    bool usable = ::fstat(fd, &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == uid;
    // A folder of the user's own that others may enter or write into (left
    // so by hand, or by a looser umask) is made private again before use:
    // otherwise another user could plant the script or the exchange file.
    if (usable && (info.st_mode & 077) != 0) {
        usable = ::fchmod(fd, 0700) == 0;
    }
    ::close(fd);
    return usable ? folder + "/" : std::string();
}

}  // namespace KORVEL::platform
