/*
 * Makes randomly named private folders on Windows and clears away leftover ones that share a
 * prefix. Creation tries names until one is new. Cleaning lists the matches in parent, keeps only
 * real folders owned by the current user, and hands each to remove_unless_held, which decides
 * whether it is in use.
 */
#include "platform/private_folder.h"

#include <windows.h>

#include <random>
#include <stdexcept>
#include <vector>

#include "platform/narrow_text.h"
#include "platform/private_folder_access_win32.h"

namespace KORVEL::platform {

// Folders under the user's own temporary folder inherit its access list,
// which admits that user (and administrators) only.
std::string make_private_folder(const std::string& parent, const std::string& prefix) {
    if (parent.empty() || (parent.back() != '\\' && parent.back() != '/')) {
        return std::string();
    }
    static const char letters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    std::random_device seed;
    std::mt19937 pick(seed());
    // Both bounds are inclusive: sizeof letters is 37 with the closing null, so the highest index
    // is 35, the '9'.
    std::uniform_int_distribution<int> letter(0, static_cast<int>(sizeof letters) - 2);
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string name = parent + prefix;
        for (int i = 0; i < 8; ++i) {
            name += letters[letter(pick)];
        }
        // Creation fails on an existing name, so testing and taking the name are one step.
        if (::CreateDirectoryA(name.c_str(), nullptr)) {
            return name + "\\";
        }
        // Only a name clash is worth another try.
        if (::GetLastError() != ERROR_ALREADY_EXISTS) {
            return std::string();
        }
    }
    return std::string();
}

void remove_unheld_folders(const std::string& parent, const std::string& prefix) {
    if (parent.empty() || (parent.back() != '\\' && parent.back() != '/')) return;
    std::wstring base;
    std::wstring start;
    // Text that cannot be converted ends the cleaning with nothing removed.
    try {
        const std::u16string wide_parent = narrow_to_utf16(parent);
        const std::u16string wide_prefix = narrow_to_utf16(prefix);
        base.assign(wide_parent.begin(), wide_parent.end());
        start.assign(wide_prefix.begin(), wide_prefix.end());
    } catch (const std::runtime_error&) {
        return;
    }
    std::vector<unsigned char> sid = user_sid();
    // Without the user's SID no folder can be shown to be the user's.
    if (sid.empty()) return;
    WIN32_FIND_DATAW found{};
    HANDLE search = ::FindFirstFileW((base + start + L"*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return;
    do {
        // The pattern also matches short (8.3) names; only the long one counts.
        const std::wstring name = found.cFileName;
        if (name.compare(0, start.size(), start) != 0 || (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0 ||
            (found.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
            continue;
        }
        const std::wstring path = base + name;
        // Opening checks again for a link, since the entry may have changed after it was listed.
        HANDLE folder = open_real_folder(path, false);
        if (folder == nullptr) continue;
        std::vector<unsigned char> owner = owner_of(folder);
        ::CloseHandle(folder);
        // An unreadable owner leaves the folder alone. The result is ignored, so a held folder
        // stays and the search goes on.
        if (!owner.empty() && ::EqualSid(owner.data(), sid.data())) remove_unless_held(path);
    } while (::FindNextFileW(search, &found));
    ::FindClose(search);
}

}  // namespace KORVEL::platform
