#include "platform/temp_folder.h"

#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace KORVEL::platform {

namespace {

// base/korvel-<uid>/ when it is (or can be made) a real folder of the user's
// own that nobody else may enter; empty otherwise.
std::string shared_private_folder(const std::string& base, uid_t uid) {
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

// A folder of our own with a fresh name (mode 0700), never reused and never
// removed: kept gnuplots may outlive the host with key 5 bound to its
// script. Empty when even that cannot be made.
std::string fresh_private_folder(const std::string& base, uid_t uid) {
    std::string pattern = base + "/korvel-" + std::to_string(uid) + "-XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr) {
        return std::string();
    }
    return pattern + "/";
}

}  // namespace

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
            base = "/tmp";
        } else {
            base = std::string(here) + "/" + base;
        }
    }
    const uid_t uid = ::getuid();
    // Never a relative folder, and never one that someone else holds: when
    // the usual folder cannot be used, one of our own, made fresh.
    std::string folder = shared_private_folder(base, uid);
    if (folder.empty()) {
        folder = fresh_private_folder(base, uid);
    }
    if (folder.empty() && base != "/tmp") {
        folder = fresh_private_folder("/tmp", uid);  // TMPDIR names no usable folder
    }
    return folder;
}

// No reason to give: where not even /tmp serves, plots run without private
// files, as they always have here.
std::string temp_folder_refusal() { return std::string(); }

}  // namespace KORVEL::platform
