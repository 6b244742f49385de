#include "tools/korvel-sheet/run/gnuplot_found.h"

#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

namespace korvel_sheet {

namespace {

// The first executable file named gnuplot in the folders of PATH, as the
// shell that starts it would find it; empty when there is none.
std::string find_on_path() {
    const char* path = std::getenv("PATH");
    std::string_view folders = path ? path : "";
    for (;;) {
        const size_t colon = folders.find(':');
        std::string folder(folders.substr(0, colon));
        if (folder.empty()) folder = ".";
        const std::string candidate = folder + "/gnuplot";
        struct stat info {};
        if (::stat(candidate.c_str(), &info) == 0 && S_ISREG(info.st_mode) && ::access(candidate.c_str(), X_OK) == 0)
            return candidate;
        if (colon == std::string_view::npos) return "";
        folders.remove_prefix(colon + 1);
    }
}

std::string single_quoted(const std::string& text) {
    std::string quoted = "'";
    for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

// The first line that `gnuplot --version` writes, or empty.
std::string version_of(const std::string& program) {
    std::FILE* p = ::popen((single_quoted(program) + " --version 2>/dev/null").c_str(), "r");
    if (p == nullptr) return "";
    char line[256] = {};
    const bool got = std::fgets(line, sizeof line, p) != nullptr;
    ::pclose(p);
    std::string text = got ? line : "";
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    return text;
}

}  // namespace

std::string describe_gnuplot_on_path() {
    const std::string program = find_on_path();
    if (program.empty()) return "gnuplot: none found on PATH (PlotCreate will show #Err: Can't create new Plot)";
    const std::string version = version_of(program);
    return "gnuplot: " + program + ", " + (version.empty() ? std::string("which does not tell its version") : version);
}

}  // namespace korvel_sheet
