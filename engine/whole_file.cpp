#include "engine/whole_file.h"

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "engine/user_texts.h"
#include "platform/private_file.h"

namespace KORVEL {

namespace {

// The text of errno, or the given text when the failing call set none.
std::string system_reason(int error, const char* otherwise) {
    return error != 0 ? std::string(std::strerror(error)) : std::string(otherwise);
}

}  // namespace

std::string write_whole_file(const std::string& path, const std::function<void(std::FILE*)>& write) {
    errno = 0;
    std::FILE* file = platform::private_file_create(path);
    if (file == nullptr) {
        // Whatever stands there (a link, a folder) is not ours to remove.
        return system_reason(errno, not_a_plain_file_reason);
    }
    errno = 0;  // the create's own look for an older file may have set it
    write(file);
    // The first error is the one to tell; stdio keeps it in the stream's
    // flag only, so a failed write is caught at the flush after it (buffered
    // bytes fail there), and what the file system defers, at the close.
    int error = 0;
    if (std::ferror(file) != 0) {
        error = errno != 0 ? errno : EIO;
    }
    errno = 0;
    if (std::fflush(file) != 0 && error == 0) {
        error = errno != 0 ? errno : EIO;
    }
    errno = 0;
    if (std::fclose(file) != 0 && error == 0) {
        error = errno != 0 ? errno : EIO;
    }
    if (error == 0) {
        return std::string();
    }
    std::error_code ignored;
    std::filesystem::remove(std::filesystem::path(path), ignored);
    return std::strerror(error);
}

}  // namespace KORVEL
