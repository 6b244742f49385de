#include "platform/default_gnuplot.h"

#include <algorithm>
#include <cctype>
#include <vector>

#include "platform/child_process.h"
#include "platform/program_lookup_win32.h"

namespace KORVEL::platform {

namespace {

constexpr char install_tail[] = "gnuplot\\bin\\gnuplot.exe";

bool same_folder(const std::string& a, const std::string& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](unsigned char x, unsigned char y) { return std::tolower(x) == std::tolower(y); });
}

// The install folders gnuplot's installer uses, in the order they are tried:
// the 64-bit and then the 32-bit program folder, each as the standard path
// and as this system's own (Windows need not live on C:), without repeats.
std::vector<std::string> install_folders() {
    const std::optional<std::string> candidates[] = {
        std::string("C:\\Program Files"),       environment_value("ProgramW6432"),
        environment_value("ProgramFiles"),      std::string("C:\\Program Files (x86)"),
        environment_value("ProgramFiles(x86)"),
    };
    std::vector<std::string> folders;
    for (const auto& folder : candidates) {
        if (!folder || folder->empty()) continue;
        const bool seen =
            std::any_of(folders.begin(), folders.end(), [&](const std::string& f) { return same_folder(f, *folder); });
        if (!seen) folders.push_back(*folder);
    }
    return folders;
}

std::string quoted(const std::string& path) { return "\"" + path + "\""; }

}  // namespace

// gnuplot 5 reads commands from a pipe with gnuplot.exe itself; the old
// pgnuplot.exe helper is gone.
std::string default_gnuplot_command() { return "\"C:\\Program Files\\gnuplot\\bin\\gnuplot.exe\""; }

// An Excel user cannot name another gnuplot, so the default looks further
// than its own folder before it gives up.
GnuplotCommand locate_gnuplot(const std::string& path_exe) {
    if (path_exe != default_gnuplot_command()) {
        return GnuplotCommand{path_exe, missing_program(path_exe)};
    }
    std::string looked_in;
    for (const std::string& folder : install_folders()) {
        const std::string path = join_path(folder, install_tail);
        if (file_exists(path)) {
            return GnuplotCommand{quoted(path), std::nullopt};
        }
        looked_in += join_path(folder, "gnuplot\\bin") + ", ";
    }
    if (const std::optional<std::string> on_path = search_path("gnuplot.exe")) {
        return GnuplotCommand{quoted(*on_path), std::nullopt};
    }
    looked_in.resize(looked_in.size() - 2);
    return GnuplotCommand{path_exe, "gnuplot.exe not found in " + looked_in + " or on PATH"};
}

}  // namespace KORVEL::platform
