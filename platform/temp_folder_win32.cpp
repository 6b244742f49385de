#include "platform/temp_folder.h"

#include <windows.h>

#include <sddl.h>

#include <iterator>
#include <optional>
#include <random>
#include <stdexcept>
#include <vector>

#include "platform/narrow_text.h"
#include "platform/private_folder_access_win32.h"

namespace KORVEL::platform {

namespace {

constexpr DWORD temp_path_buffer_length = 260;

// The wide text in narrow text, or nothing when the code page cannot hold it
// (a user name in another script, a OneDrive folder): Korvel's files would
// otherwise go to a folder whose letters became '?'.
std::optional<std::string> narrow_from_wide(const std::wstring& wide) {
    try {
        return utf16_to_narrow(std::u16string(wide.begin(), wide.end()));
    } catch (const std::runtime_error&) {
        return std::nullopt;
    }
}

// The 8.3 form of an existing path; empty when the volume has none to give.
std::wstring short_form(const std::wstring& path) {
    const DWORD size = ::GetShortPathNameW(path.c_str(), nullptr, 0);
    if (size == 0) return std::wstring();
    std::vector<wchar_t> buffer(size);
    const DWORD length = ::GetShortPathNameW(path.c_str(), buffer.data(), size);
    if (length == 0 || length >= size) return std::wstring();
    return std::wstring(buffer.data(), length);
}

std::wstring environment(const wchar_t* name) {
    const DWORD size = ::GetEnvironmentVariableW(name, nullptr, 0);
    if (size == 0) return std::wstring();
    std::vector<wchar_t> buffer(size);
    const DWORD length = ::GetEnvironmentVariableW(name, buffer.data(), size);
    if (length == 0 || length >= size) return std::wstring();
    return std::wstring(buffer.data(), length);
}

std::string& refusal() {
    static std::string text;
    return text;
}

// The wide text in narrow text, or, for a message, with '?' for what the code
// page cannot hold.
std::string message_text(const std::wstring& wide) {
    if (std::optional<std::string> narrow = narrow_from_wide(wide)) return *narrow;
    std::string ascii;
    for (const wchar_t c : wide) ascii += c < 0x80 ? static_cast<char>(c) : '?';
    return ascii;
}

// The list Korvel gives the shared parent it creates: full control for
// SYSTEM, Administrators and the user who made it; everyone else who has
// logged on may look inside and make a folder, but not delete or rename one.
std::wstring shared_parent_access(PSID user) {
    return L"D:P(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)(A;;FA;;;" + sid_text(user) + L")(A;;0x1200ad;;;AU)";
}

// Removes everything in the folder but the plot folders that a running
// Korvel of this user still holds; false when anything else stays.
bool empty_folder(const std::wstring& path) {
    WIN32_FIND_DATAW found{};
    HANDLE search = ::FindFirstFileW((path + L"\\*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return ::GetLastError() == ERROR_FILE_NOT_FOUND;
    bool emptied = true;
    do {
        const std::wstring name = found.cFileName;
        if (name == L"." || name == L"..") continue;
        const std::wstring entry = path + L"\\" + name;
        const bool folder = (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
        const bool link = (found.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
        if (folder && !link) {
            const bool gone = remove_unless_held(entry);
            if (!gone && name.compare(0, 5, L"plot-") != 0) emptied = false;
        } else if (!(folder ? ::RemoveDirectoryW(entry.c_str()) : ::DeleteFileW(entry.c_str()))) {
            emptied = false;
        }
    } while (::FindNextFileW(search, &found));
    ::FindClose(search);
    return emptied;
}

// The folder at path for the user alone: made with the user's own list, or,
// when it is there already, taken back if the user owns it: its list set
// again and emptied of whatever another could have planted in it.
bool claim_folder(const std::wstring& path, PSID user, PrivateAccess& access) {
    SECURITY_ATTRIBUTES attributes{sizeof attributes, access.descriptor(), FALSE};
    if (::CreateDirectoryW(path.c_str(), &attributes)) return true;
    if (::GetLastError() != ERROR_ALREADY_EXISTS) return false;
    HANDLE folder = open_real_folder(path, true);
    if (folder == nullptr) return false;
    const std::vector<unsigned char> owner = owner_of(folder);
    const bool ok = !owner.empty() && ::EqualSid(const_cast<unsigned char*>(owner.data()), user) &&
                    ::SetKernelObjectSecurity(folder, DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION,
                                              access.descriptor()) != 0;
    ::CloseHandle(folder);
    return ok && empty_folder(path);
}

// A folder of the user's own with a fresh name, base + stem + 8 letters,
// never one that was there; empty when none can be made.
std::wstring fresh_folder(const std::wstring& base, const std::wstring& stem, PrivateAccess& access) {
    static const wchar_t letters[] = L"abcdefghijklmnopqrstuvwxyz0123456789";
    std::random_device seed;
    std::mt19937 pick(seed());
    std::uniform_int_distribution<int> letter(0, static_cast<int>(std::size(letters)) - 2);
    SECURITY_ATTRIBUTES attributes{sizeof attributes, access.descriptor(), FALSE};
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::wstring name = base + stem;
        for (int i = 0; i < 8; ++i) name += letters[letter(pick)];
        if (::CreateDirectoryW(name.c_str(), &attributes)) return name;
        if (::GetLastError() != ERROR_ALREADY_EXISTS) return std::wstring();
    }
    return std::wstring();
}

// %ProgramData%\Korvel\<the user's SID>\, a folder for this user alone under
// a path that any code page holds; empty, with the reason kept, when it
// cannot be had. The SID, not the user name, names it: the name may be what
// the code page cannot hold. The shared parent counts only while no one but
// SYSTEM, Administrators and the user can delete or rename what is in it:
// anyone else could swap the user's folder for one of their own.
std::string private_folder(PSID user, PrivateAccess& access) {
    std::wstring base = environment(L"ProgramData");
    if (base.empty()) base = environment(L"ALLUSERSPROFILE");
    const std::wstring name = sid_text(user);
    if (base.empty() || name.empty()) return std::string();
    if (base.back() != L'\\') base += L'\\';
    const std::wstring korvel = base + L"Korvel";
    const std::wstring parent_list = shared_parent_access(user);
    PSECURITY_DESCRIPTOR parent_descriptor = nullptr;
    if (!::ConvertStringSecurityDescriptorToSecurityDescriptorW(parent_list.c_str(), SDDL_REVISION_1,
                                                                &parent_descriptor, nullptr)) {
        return std::string();
    }
    SECURITY_ATTRIBUTES parent_attributes{sizeof parent_attributes, parent_descriptor, FALSE};
    const bool made = ::CreateDirectoryW(korvel.c_str(), &parent_attributes) != 0;
    const DWORD error = made ? ERROR_SUCCESS : ::GetLastError();
    ::LocalFree(parent_descriptor);
    if (!made && error != ERROR_ALREADY_EXISTS) {
        refusal() = "the folder " + message_text(korvel) + " cannot be made";
        return std::string();
    }
    HANDLE parent = open_real_folder(korvel, false);
    if (parent == nullptr) {
        refusal() = "the folder " + message_text(korvel) + " is not a real folder";
        return std::string();
    }
    const std::string reason = folder_untrusted_reason(parent, user);
    ::CloseHandle(parent);
    if (!reason.empty()) {
        refusal() = "the folder " + message_text(korvel) + " is not safe: " + reason;
        return std::string();
    }
    const std::wstring folder = korvel + L"\\" + name;
    if (!claim_folder(folder, user, access)) {
        refusal() = "the folder " + message_text(folder) + " cannot be made the user's own";
        return std::string();
    }
    const std::optional<std::string> narrow = narrow_from_wide(folder + L"\\");
    return narrow ? *narrow : std::string();
}

// The user's own folder in base (which ends with a backslash and whose name
// the code page holds): base\korvel-<SID>\, or, when another has taken that
// name, a fresh base\korvel-<SID>-XXXXXXXX\; empty when neither can be had.
std::string user_folder(const std::wstring& base, PSID user, PrivateAccess& access) {
    const std::wstring stem = L"korvel-" + sid_text(user);
    std::wstring folder = base + stem;
    if (!claim_folder(folder, user, access)) folder = fresh_folder(base, stem + L"-", access);
    if (folder.empty()) return std::string();
    const std::optional<std::string> narrow = narrow_from_wide(folder + L"\\");
    return narrow ? *narrow : std::string();
}

}  // namespace

// Korvel's folder in the user's temporary folder as Windows reports it
// (from TMP, TEMP or the profile): korvel-<SID>\ there, for the user alone,
// whether or not others share the temporary folder. Where the code page
// cannot hold the temporary folder's name, its short (8.3) form; where that
// fails too, or no folder of the user's own can be made there, Korvel's
// private folder under ProgramData.
std::string system_temp_folder() {
    refusal().clear();
    wchar_t buffer[temp_path_buffer_length];
    const DWORD result = ::GetTempPathW(temp_path_buffer_length, buffer);
    // A result of the buffer's length or more is the size the folder would
    // need: the buffer then holds no complete, terminated folder.
    if (result == 0 || result >= temp_path_buffer_length) {
        return std::string();
    }
    std::vector<unsigned char> sid = user_sid();
    if (sid.empty()) return std::string();
    PSID user = sid.data();
    PrivateAccess access(user);
    if (!access.ok() || sid_text(user).empty()) return std::string();
    const std::wstring folder(buffer, result);
    std::wstring base = folder;
    if (!narrow_from_wide(base)) base = short_form(folder);
    if (!base.empty() && base.back() != L'\\') base += L'\\';
    if (!base.empty() && narrow_from_wide(base)) {
        const std::string own = user_folder(base, user, access);
        if (!own.empty()) return own;
    }
    return private_folder(user, access);
}

std::string temp_folder_refusal() { return refusal(); }

}  // namespace KORVEL::platform
