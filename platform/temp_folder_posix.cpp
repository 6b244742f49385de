#include "platform/temp_folder.h"

#include <climits>
#include <cstdlib>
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
    struct stat info {};
    if (::lstat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != uid) {
        return std::string();
    }
    return folder + "/";
}

}  // namespace KORVEL::platform
