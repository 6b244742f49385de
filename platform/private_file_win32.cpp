#include "platform/private_file.h"

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cerrno>

namespace KORVEL::platform {

namespace {

// Leaves the C library's code for a failed call in errno, as the POSIX
// build's calls do, so that the caller can say why the file was not made.
void set_errno_from(DWORD error) {
    switch (error) {
        case ERROR_DISK_FULL:
        case ERROR_HANDLE_DISK_FULL: errno = ENOSPC; break;
        case ERROR_WRITE_PROTECT: errno = EROFS; break;
        case ERROR_FILE_NOT_FOUND:
        case ERROR_PATH_NOT_FOUND: errno = ENOENT; break;
        case ERROR_ACCESS_DENIED:
        case ERROR_SHARING_VIOLATION:
        case ERROR_LOCK_VIOLATION: errno = EACCES; break;
        default: errno = EIO; break;
    }
}

}  // namespace

// The file is created in the folder's own access rules: the user's temporary
// folder admits its user only. Other processes may read and write it while it
// is open, as gnuplot must. A reparse point (a symbolic link or junction) in
// the file's place is refused, not followed.
std::FILE* private_file_create(const std::string& path) {
    HANDLE handle = ::CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                  nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        set_errno_from(::GetLastError());
        return nullptr;
    }
    BY_HANDLE_FILE_INFORMATION info{};
    // Truncated only after the check, so a refused link's target is untouched.
    const bool plain = ::GetFileInformationByHandle(handle, &info) &&
                       (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0 &&
                       (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
    if (!plain || !::SetEndOfFile(handle)) {
        // A link or a folder leaves errno at 0: the system had no complaint.
        if (plain) {
            set_errno_from(::GetLastError());
        } else {
            errno = 0;
        }
        ::CloseHandle(handle);
        return nullptr;
    }
    const int fd = ::_open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_WRONLY | _O_TEXT);
    if (fd < 0) {
        ::CloseHandle(handle);
        return nullptr;
    }
    // Text mode: each line end is written as CR LF.
    std::FILE* file = ::_fdopen(fd, "wt");
    if (file == nullptr) {
        ::_close(fd);  // closes the handle too
    }
    return file;
}

}  // namespace KORVEL::platform
