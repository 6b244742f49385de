/*
 * Opens a named file, created or emptied, or returns get_FILE() when the name is null or empty.
 */
#include <cstdio>

#include "engine/korvel.h"
#include "engine/user_texts.h"

namespace KORVEL {

FILE* Plot::get_FILE_OPEN(const char* name) {
    if (name == nullptr || *name == '\0') {
        return get_FILE();
    }
    // No separator is added here, so get_current_dir() must end in one.
    const std::string path = get_current_dir() + name;
    std::FILE* file = std::fopen(path.c_str(), "w+");
    if (file == nullptr) {
        throw std::string(file_open_error) + name;
    }
    return file;
}

}  // namespace KORVEL
