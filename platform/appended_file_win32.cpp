#include "platform/appended_file.h"

#include <windows.h>
#include <winioctl.h>

#include <stdexcept>

#include "platform/program_lookup_win32.h"

namespace KORVEL::platform {

namespace {

HANDLE as_handle(std::intptr_t handle) { return reinterpret_cast<HANDLE>(handle); }

// The file with the given access, shared every way (gnuplot holds it open
// for appending); null when it cannot be opened. A reparse point in its
// place is opened itself, not followed, and then refused.
HANDLE open_shared(const std::wstring& path, DWORD access) {
    const HANDLE file =
        ::CreateFileW(path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                      OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return nullptr;
    }
    BY_HANDLE_FILE_INFORMATION info{};
    if (!::GetFileInformationByHandle(file, &info) ||
        (info.dwFileAttributes & (FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY)) != 0) {
        ::CloseHandle(file);
        return nullptr;
    }
    return file;
}

}  // namespace

AppendedFile::~AppendedFile() { close(); }

bool AppendedFile::open(const std::string& path) {
    close();
    std::wstring name;
    try {
        name = wide(path);
    } catch (const std::runtime_error&) {
        return false;  // a path the code page cannot hold names no file of Korvel's
    }
    HANDLE file = open_shared(name, GENERIC_READ | GENERIC_WRITE);
    can_free_ = false;
    if (file != nullptr) {
        // Only a sparse file gives zeroed ranges back to the disk; in any
        // other, zeroing would write the zeros out, so nothing is freed.
        DWORD returned = 0;
        can_free_ = ::DeviceIoControl(file, FSCTL_SET_SPARSE, nullptr, 0, nullptr, 0, &returned, nullptr) != 0;
    } else {
        file = open_shared(name, GENERIC_READ);
    }
    if (file == nullptr) {
        return false;
    }
    handle_ = reinterpret_cast<std::intptr_t>(file);
    return true;
}

bool AppendedFile::is_open() const { return handle_ != -1; }

void AppendedFile::close() {
    if (handle_ != -1) {
        ::CloseHandle(as_handle(handle_));
        handle_ = -1;
        can_free_ = false;
    }
}

std::size_t AppendedFile::read_at(std::uint64_t offset, char* buffer, std::size_t size) {
    if (handle_ == -1) {
        return 0;
    }
    // The offset goes with each read, so no file position is shared with
    // anyone and none is limited to 32 bits.
    OVERLAPPED at{};
    at.Offset = static_cast<DWORD>(offset & 0xffffffffULL);
    at.OffsetHigh = static_cast<DWORD>(offset >> 32);
    DWORD got = 0;
    const DWORD want = size > 0x40000000 ? 0x40000000 : static_cast<DWORD>(size);
    if (!::ReadFile(as_handle(handle_), buffer, want, &got, &at)) {
        return 0;  // ERROR_HANDLE_EOF past the end, or a true error
    }
    return got;
}

bool AppendedFile::free_before(std::uint64_t offset) {
    if (handle_ == -1 || !can_free_) {
        return false;
    }
    // NTFS gives back whole 64 KiB compression units of a sparse file.
    const std::uint64_t end = offset / 65536 * 65536;
    if (end == 0) {
        return true;
    }
    FILE_ZERO_DATA_INFORMATION range{};
    range.FileOffset.QuadPart = 0;
    range.BeyondFinalZero.QuadPart = static_cast<LONGLONG>(end);
    DWORD returned = 0;
    if (!::DeviceIoControl(as_handle(handle_), FSCTL_SET_ZERO_DATA, &range, sizeof range, nullptr, 0, &returned,
                           nullptr)) {
        can_free_ = false;  // the file grows instead
        return false;
    }
    return true;
}

std::int64_t AppendedFile::bytes_on_disk() const {
    if (handle_ == -1) {
        return -1;
    }
    FILE_STANDARD_INFO info{};
    if (!::GetFileInformationByHandleEx(as_handle(handle_), FileStandardInfo, &info, sizeof info)) {
        return -1;
    }
    return static_cast<std::int64_t>(info.AllocationSize.QuadPart);
}

}  // namespace KORVEL::platform
