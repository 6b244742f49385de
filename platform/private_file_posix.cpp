#include "platform/private_file.h"

#include <fcntl.h>
#include <unistd.h>

namespace KORVEL::platform {

std::FILE* private_file_create(const std::string& path) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        return nullptr;
    }
    std::FILE* file = ::fdopen(fd, "w");
    if (file == nullptr) {
        ::close(fd);
    }
    return file;
}

}  // namespace KORVEL::platform
