#include "platform/private_file.h"

#include <fcntl.h>
#include <io.h>
#include <windows.h>

namespace KORVEL::platform {

// The file is created in the folder's own access rules: the user's temporary
// folder admits its user only. Other processes may read and write it while it
// is open, as gnuplot must. A reparse point (a symbolic link or junction) in
// the file's place is refused, not followed.
std::FILE* private_file_create(const std::string& path) {
    HANDLE handle = ::CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                  nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        return nullptr;
    }
    BY_HANDLE_FILE_INFORMATION info{};
    // Truncated only after the check, so a refused link's target is untouched.
    if (!::GetFileInformationByHandle(handle, &info) || (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 ||
        (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0 || !::SetEndOfFile(handle)) {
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
