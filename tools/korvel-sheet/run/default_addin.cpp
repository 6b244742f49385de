#include "tools/korvel-sheet/run/default_addin.h"

#include <cstdio>

#include "host/module_loader.h"

namespace korvel_sheet {

namespace {

bool is_file(const std::string& path) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (f == nullptr) return false;
    std::fclose(f);
    return true;
}

}  // namespace

std::string default_addin_path() {
    // The program's own folder comes from the system rather than argv[0], so
    // a program found on PATH or through a link still finds its library.
    const std::string folder = xlhost::program_folder();
    if (!folder.empty()) {
        const std::string installed = folder + KORVEL_SHEET_ADDIN_FROM_BINDIR;
        if (is_file(installed)) return installed;
    }
    if (is_file(KORVEL_SHEET_BUILT_ADDIN)) return KORVEL_SHEET_BUILT_ADDIN;
    return "";
}

}  // namespace korvel_sheet
