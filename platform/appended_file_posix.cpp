#include "platform/appended_file.h"

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/fork_guard.h"

namespace KORVEL::platform {

namespace {

int descriptor(std::intptr_t handle) { return static_cast<int>(handle); }

}  // namespace

AppendedFile::~AppendedFile() { close(); }

bool AppendedFile::open(const std::string& path) {
    close();
    // Listed for fork: a forked copy of the host reads, and frees, nothing
    // of this file through its copy of the descriptor.
    const DescriptorsHeld held;
    // Close-on-exec, so that no gnuplot started later holds another one's
    // error output open.
    int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW);
    can_free_ = fd >= 0;
    if (fd < 0) {
        fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    }
    if (fd < 0) {
        return false;
    }
    handle_ = fd;
    guard_descriptor(fd, held);
    return true;
}

bool AppendedFile::is_open() const { return handle_ >= 0; }

void AppendedFile::close() {
    if (handle_ >= 0) {
        const DescriptorsHeld held;
        unguard_descriptor(descriptor(handle_), held);
        ::close(descriptor(handle_));
        handle_ = -1;
        can_free_ = false;
    }
}

std::size_t AppendedFile::read_at(std::uint64_t offset, char* buffer, std::size_t size) {
    if (handle_ < 0) {
        return 0;
    }
    for (;;) {
        const ssize_t got = ::pread(descriptor(handle_), buffer, size, static_cast<off_t>(offset));
        if (got >= 0) {
            return static_cast<std::size_t>(got);
        }
        if (errno != EINTR) {
            return 0;
        }
    }
}

bool AppendedFile::free_before(std::uint64_t offset) {
    if (handle_ < 0 || !can_free_) {
        return false;
    }
    // Whole blocks only: punching part of one would only write zeros.
    struct stat info {};
    const std::uint64_t block = ::fstat(descriptor(handle_), &info) == 0 && info.st_blksize > 0
                                    ? static_cast<std::uint64_t>(info.st_blksize)
                                    : 4096;
    const std::uint64_t end = offset / block * block;
    if (end == 0) {
        return true;
    }
    // KEEP_SIZE: the writer's end of file, where it appends, does not move.
    if (::fallocate(descriptor(handle_), FALLOC_FL_PUNCH_HOLE | FALLOC_FL_KEEP_SIZE, 0, static_cast<off_t>(end)) != 0) {
        // A file system without holes: stop asking, the file grows instead.
        can_free_ = errno == EINTR;
        return false;
    }
    return true;
}

std::int64_t AppendedFile::bytes_on_disk() const {
    struct stat info {};
    if (handle_ < 0 || ::fstat(descriptor(handle_), &info) != 0) {
        return -1;
    }
    // st_blocks counts 512-byte units whatever the file system's block.
    return static_cast<std::int64_t>(info.st_blocks) * 512;
}

}  // namespace KORVEL::platform
