/*
 * Takes the file name from the build tree's path and tries it relative to the program's folder,
 * returning the build path itself when nothing there opens.
 */
#include "host/callback_library.h"

#include <cstdio>

#include "host/module_loader.h"

namespace xlhost {

std::string callback_library(Mode mode) {
    const std::string built = mode == Mode::excel12 ? XLHOST_EXCEL12_LIBRARY : XLHOST_EXCEL4_LIBRARY;
    // Without a separator find_last_of gives npos, and npos + 1 is 0, so the whole text is kept.
    const std::string name = built.substr(built.find_last_of("\\/") + 1);
    const std::string folder = program_folder();
    if (!folder.empty()) {
        for (const std::string& candidate : {folder + "../lib/" + name, folder + name}) {
            if (std::FILE* f = std::fopen(candidate.c_str(), "rb")) {
                std::fclose(f);
                return candidate;
            }
        }
    }
    return built;
}

}  // namespace xlhost
