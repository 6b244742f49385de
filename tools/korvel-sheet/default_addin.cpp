#include "tools/korvel-sheet/default_addin.h"

#include <sys/stat.h>
#include <unistd.h>

#include <climits>

namespace korvel_sheet {

namespace {

bool is_file(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// The folder of the running program, from the kernel rather than argv[0],
// so a program found on PATH or through a link still finds its library.
std::string program_folder() {
    char buf[PATH_MAX];
    ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0) return "";
    std::string path(buf, size_t(n));
    return path.substr(0, path.find_last_of('/') + 1);
}

}  // namespace

std::string default_addin_path() {
    const std::string folder = program_folder();
    if (!folder.empty()) {
        const std::string installed = folder + KORVEL_SHEET_LIBDIR_FROM_BINDIR "/libkorvel.so";
        if (is_file(installed)) return installed;
    }
    if (is_file(KORVEL_SHEET_BUILT_ADDIN)) return KORVEL_SHEET_BUILT_ADDIN;
    return "";
}

}  // namespace korvel_sheet
