#include "platform/temp_folder.h"

#include <windows.h>

#include <vector>

namespace KORVEL::platform {

namespace {

constexpr DWORD temp_path_buffer_length = 260;

// The wide text in the system's ANSI code page; empty when it cannot be converted.
std::string narrow_from_wide(const wchar_t* wide) {
    const int length = static_cast<int>(::wcslen(wide)) + 1;
    const int bytes = ::WideCharToMultiByte(CP_ACP, 0, wide, length, nullptr, 0, nullptr, nullptr);
    if (bytes <= 0) {
        return std::string();
    }
    std::vector<char> narrow(static_cast<std::size_t>(bytes));
    if (::WideCharToMultiByte(CP_ACP, 0, wide, length, narrow.data(), bytes, nullptr, nullptr) <= 0) {
        return std::string();
    }
    return std::string(narrow.data());
}

}  // namespace

// The user's temporary folder as Windows reports it (from TMP, TEMP or the
// profile), already ending with a backslash and private to the user.
std::string system_temp_folder() {
    wchar_t buffer[temp_path_buffer_length];
    const DWORD result = ::GetTempPathW(temp_path_buffer_length, buffer);
    // A result of the buffer's length or more is the size the folder would
    // need: the buffer then holds no complete, terminated folder.
    if (result == 0 || result >= temp_path_buffer_length) {
        return std::string();
    }
    return narrow_from_wide(buffer);
}

}  // namespace KORVEL::platform
