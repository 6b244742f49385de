#include "platform/temp_folder.h"

#include <windows.h>

#include <sddl.h>

#include <optional>
#include <stdexcept>
#include <vector>

#include "platform/narrow_text.h"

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

// The current user's SID, from the process token; empty when it cannot be read.
std::vector<unsigned char> user_sid() {
    HANDLE token = nullptr;
    if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &token)) return {};
    DWORD size = 0;
    ::GetTokenInformation(token, TokenUser, nullptr, 0, &size);
    std::vector<unsigned char> info(size);
    std::vector<unsigned char> sid;
    if (size > 0 && ::GetTokenInformation(token, TokenUser, info.data(), size, &size)) {
        PSID user = reinterpret_cast<TOKEN_USER*>(info.data())->User.Sid;
        const auto* bytes = static_cast<const unsigned char*>(user);
        sid.assign(bytes, bytes + ::GetLengthSid(user));
    }
    ::CloseHandle(token);
    return sid;
}

std::wstring sid_text(PSID sid) {
    wchar_t* text = nullptr;
    if (!::ConvertSidToStringSidW(sid, &text)) return std::wstring();
    std::wstring result(text);
    ::LocalFree(text);
    return result;
}

// A security descriptor whose protected DACL admits `sid` alone, with full
// access that files and folders made inside inherit.
class PrivateAccess {
public:
    explicit PrivateAccess(PSID sid) : acl_(sizeof(ACL) + sizeof(ACCESS_ALLOWED_ACE) + ::GetLengthSid(sid)) {
        auto* acl = reinterpret_cast<ACL*>(acl_.data());
        ok_ = ::InitializeAcl(acl, static_cast<DWORD>(acl_.size()), ACL_REVISION) &&
              ::AddAccessAllowedAceEx(acl, ACL_REVISION, OBJECT_INHERIT_ACE | CONTAINER_INHERIT_ACE, FILE_ALL_ACCESS,
                                      sid) &&
              ::InitializeSecurityDescriptor(&descriptor_, SECURITY_DESCRIPTOR_REVISION) &&
              ::SetSecurityDescriptorDacl(&descriptor_, TRUE, acl, FALSE) &&
              ::SetSecurityDescriptorControl(&descriptor_, SE_DACL_PROTECTED, SE_DACL_PROTECTED);
    }
    bool ok() const { return ok_; }
    SECURITY_DESCRIPTOR* descriptor() { return &descriptor_; }

private:
    std::vector<unsigned char> acl_;  // operator new's alignment is more than an ACL needs
    SECURITY_DESCRIPTOR descriptor_{};
    bool ok_ = false;
};

// True for a real folder, not a link or junction that another user could
// have planted to send Korvel's files elsewhere.
bool is_real_folder(const std::wstring& path) {
    const DWORD attributes = ::GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 &&
           (attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0;
}

// Makes an existing folder private again, if it is a real folder that the
// user owns; anything else (someone else's folder in its place) is refused.
bool reclaim_folder(const std::wstring& path, PSID user, PrivateAccess& access) {
    HANDLE folder =
        ::CreateFileW(path.c_str(), READ_CONTROL | WRITE_DAC, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                      nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (folder == INVALID_HANDLE_VALUE) return false;
    bool ok = false;
    BY_HANDLE_FILE_INFORMATION info{};
    DWORD size = 0;
    ::GetKernelObjectSecurity(folder, OWNER_SECURITY_INFORMATION, nullptr, 0, &size);
    std::vector<unsigned char> owner_descriptor(size);
    PSID owner = nullptr;
    BOOL defaulted = FALSE;
    if (::GetFileInformationByHandle(folder, &info) && (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0 &&
        (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0 && size > 0 &&
        ::GetKernelObjectSecurity(folder, OWNER_SECURITY_INFORMATION, owner_descriptor.data(), size, &size) &&
        ::GetSecurityDescriptorOwner(owner_descriptor.data(), &owner, &defaulted) && owner != nullptr &&
        ::EqualSid(owner, user)) {
        ok = ::SetKernelObjectSecurity(folder, DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION,
                                       access.descriptor()) != 0;
    }
    ::CloseHandle(folder);
    return ok;
}

// %ProgramData%\Korvel\<the user's SID>\, a folder for this user alone under
// a path that any code page holds; empty when it cannot be made. The SID, not
// the user name, names it: the name may be what the code page cannot hold.
std::string private_folder() {
    std::wstring base = environment(L"ProgramData");
    if (base.empty()) base = environment(L"ALLUSERSPROFILE");
    std::vector<unsigned char> sid = user_sid();
    if (base.empty() || sid.empty()) return std::string();
    PSID user = sid.data();
    const std::wstring name = sid_text(user);
    if (name.empty()) return std::string();
    if (base.back() != L'\\') base += L'\\';
    const std::wstring korvel = base + L"Korvel";
    // Everyone may make folders in ProgramData; each user's own is private.
    if (!::CreateDirectoryW(korvel.c_str(), nullptr) && ::GetLastError() != ERROR_ALREADY_EXISTS) return std::string();
    if (!is_real_folder(korvel)) return std::string();
    const std::wstring folder = korvel + L"\\" + name;
    PrivateAccess access(user);
    if (!access.ok()) return std::string();
    SECURITY_ATTRIBUTES attributes{sizeof attributes, access.descriptor(), FALSE};
    if (!::CreateDirectoryW(folder.c_str(), &attributes) &&
        (::GetLastError() != ERROR_ALREADY_EXISTS || !reclaim_folder(folder, user, access))) {
        return std::string();
    }
    const std::optional<std::string> narrow = narrow_from_wide(folder + L"\\");
    return narrow ? *narrow : std::string();
}

}  // namespace

// The user's temporary folder as Windows reports it (from TMP, TEMP or the
// profile), already ending with a backslash and private to the user. Where
// the code page cannot hold its name, its short (8.3) form; where that fails
// too, Korvel's private folder under ProgramData.
std::string system_temp_folder() {
    wchar_t buffer[temp_path_buffer_length];
    const DWORD result = ::GetTempPathW(temp_path_buffer_length, buffer);
    // A result of the buffer's length or more is the size the folder would
    // need: the buffer then holds no complete, terminated folder.
    if (result == 0 || result >= temp_path_buffer_length) {
        return std::string();
    }
    const std::wstring folder(buffer, result);
    if (std::optional<std::string> narrow = narrow_from_wide(folder)) return *narrow;
    const std::wstring short_folder = short_form(folder);
    if (!short_folder.empty()) {
        if (std::optional<std::string> narrow = narrow_from_wide(short_folder)) return *narrow;
    }
    return private_folder();
}

}  // namespace KORVEL::platform
