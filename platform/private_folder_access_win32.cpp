/*
 * Judges who may reach a folder through its owner and access list, builds an access list for one
 * SID, and deletes folder trees in which no file is open. SIDs travel as byte vectors copied out
 * of the system's buffers, so they outlive the token or descriptor they came from. A handle from
 * open_real_folder is what owner_of and folder_untrusted_reason read, so their answers concern
 * that object and not whatever the path names later. Removal first takes every file exclusively,
 * and deletes only when all were obtained.
 */
#include "platform/private_folder_access_win32.h"

#include <sddl.h>

namespace KORVEL::platform {

namespace {

// Closes every handle it holds when it goes.
struct HandleList {
    std::vector<HANDLE> handles;
    HandleList() = default;
    // A copy would close the same handles a second time.
    HandleList(const HandleList&) = delete;
    HandleList& operator=(const HandleList&) = delete;
    ~HandleList() {
        for (HANDLE handle : handles) ::CloseHandle(handle);
    }
};

// Opens every file under folder for deletion, sharing nothing, into files,
// and lists its subfolders deepest first into folders. False as soon as one
// file refuses: someone has it open.
bool take_files(const std::wstring& folder, HandleList& files, std::vector<std::wstring>& folders) {
    WIN32_FIND_DATAW found{};
    HANDLE search = ::FindFirstFileW((folder + L"\\*").c_str(), &found);
    // Nothing found counts as an empty folder; any other error counts as a refusal, so nothing is
    // deleted.
    if (search == INVALID_HANDLE_VALUE) return ::GetLastError() == ERROR_FILE_NOT_FOUND;
    bool taken = true;
    do {
        const std::wstring name = found.cFileName;
        if (name == L"." || name == L"..") continue;
        const std::wstring path = folder + L"\\" + name;
        // A junction or folder link carries both attributes and is handled below as a file, so the
        // walk never enters its target.
        const bool real_folder = (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0 &&
                                 (found.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0;
        if (real_folder) {
            // Pushing after the recursion puts children before parents: for a\b the list gets a\b,
            // then a. The continue still evaluates the loop's condition, so a refusal below ends
            // this level too.
            taken = take_files(path, files, folders);
            if (taken) folders.push_back(path);
            continue;
        }
        // Share mode 0 makes the open fail while another handle has the file open for reading,
        // writing or deletion. The two flags let a folder link be opened, and as itself.
        HANDLE file = ::CreateFileW(path.c_str(), DELETE, 0, nullptr, OPEN_EXISTING,
                                    FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
        if (file == INVALID_HANDLE_VALUE) {
            taken = false;
        } else {
            files.handles.push_back(file);
        }
    } while (taken && ::FindNextFileW(search, &found));
    ::FindClose(search);
    return taken;
}

// SYSTEM, the Administrators group and the user: those who may change the
// shared parent's entries without that letting one user reach another's.
bool is_trusted(PSID sid, PSID user) {
    return ::EqualSid(sid, user) || ::IsWellKnownSid(sid, WinLocalSystemSid) ||
           ::IsWellKnownSid(sid, WinBuiltinAdministratorsSid);
}

// The rights by which a folder's entries can be deleted or renamed, or its
// list or owner changed so that they can.
constexpr ACCESS_MASK changes_entries = FILE_DELETE_CHILD | DELETE | WRITE_DAC | WRITE_OWNER | GENERIC_ALL;

// An SID that cannot be converted gives empty text here.
std::string sid_message(PSID sid) {
    const std::wstring text = sid_text(sid);
    return std::string(text.begin(), text.end());  // S-1-..., digits and dashes only
}

}  // namespace

// The owner is judged before the list, because an owner can rewrite the list whatever it says. The
// first problem found becomes the answer.
std::string untrusted_reason(PSECURITY_DESCRIPTOR descriptor, PSID user) {
    PSID owner = nullptr;
    BOOL defaulted = FALSE;
    if (!::GetSecurityDescriptorOwner(descriptor, &owner, &defaulted) || owner == nullptr) {
        return "its owner cannot be read";
    }
    if (!is_trusted(owner, user)) return "it belongs to another user (" + sid_message(owner) + ")";
    BOOL present = FALSE;
    ACL* acl = nullptr;
    if (!::GetSecurityDescriptorDacl(descriptor, &present, &acl, &defaulted)) return "its access list cannot be read";
    // A list that is present but has no entries is different: it admits no one, and passes the
    // loop below.
    if (!present || acl == nullptr) return "it has no access list, which lets everyone in";
    for (DWORD i = 0; i < acl->AceCount; ++i) {
        void* entry = nullptr;
        if (!::GetAce(acl, i, &entry)) return "its access list cannot be read";
        const auto* allowed = static_cast<const ACCESS_ALLOWED_ACE*>(entry);
        // A denial takes nothing from anyone's safety, and an entry only for
        // what is made inside does not apply to the folder itself.
        if (allowed->Header.AceType != ACCESS_ALLOWED_ACE_TYPE || (allowed->Header.AceFlags & INHERIT_ONLY_ACE) != 0) {
            continue;
        }
        // The SID's bytes begin in SidStart and run on past the struct, so its address serves as
        // the PSID.
        PSID sid = const_cast<DWORD*>(&allowed->SidStart);
        // One shared bit is enough: FILE_ALL_ACCESS (0x1F01FF) overlaps in 0xD0040, while
        // FILE_GENERIC_READ (0x120089) overlaps in nothing and passes.
        if ((allowed->Mask & changes_entries) != 0 && !is_trusted(sid, user)) {
            return "its access list lets " + sid_message(sid) + " delete or rename what is in it";
        }
    }
    return std::string();
}

std::string folder_untrusted_reason(HANDLE folder, PSID user) {
    DWORD size = 0;
    const SECURITY_INFORMATION wanted = OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION;
    ::GetKernelObjectSecurity(folder, wanted, nullptr, 0, &size);
    // The first call has no buffer and is expected to fail; it only reports the size. A size still
    // 0 gives a reason below, so an unreadable folder never passes as a good one.
    std::vector<unsigned char> descriptor(size);
    if (size == 0 || !::GetKernelObjectSecurity(folder, wanted, descriptor.data(), size, &size)) {
        return "its owner and access list cannot be read";
    }
    return untrusted_reason(static_cast<PSECURITY_DESCRIPTOR>(descriptor.data()), user);
}

std::vector<unsigned char> user_sid() {
    HANDLE token = nullptr;
    if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &token)) return {};
    DWORD size = 0;
    ::GetTokenInformation(token, TokenUser, nullptr, 0, &size);
    std::vector<unsigned char> info(size);
    std::vector<unsigned char> sid;
    if (size > 0 && ::GetTokenInformation(token, TokenUser, info.data(), size, &size)) {
        // This pointer leads into info, which is gone after the return, hence the copy of the
        // SID's bytes.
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

// The struct already counts the SID's first DWORD, so the buffer has 4 bytes to spare: a 28-byte
// SID gives 8 + 12 + 28 = 48, where 44 would do.
PrivateAccess::PrivateAccess(PSID sid) : acl_(sizeof(ACL) + sizeof(ACCESS_ALLOWED_ACE) + ::GetLengthSid(sid)) {
    auto* acl = reinterpret_cast<ACL*>(acl_.data());
    // The chain stops at the first failure and leaves ok_ false. The descriptor points into acl_,
    // so this object must live as long as the descriptor is in use. The protected flag keeps the
    // parent's inheritable entries out.
    ok_ =
        ::InitializeAcl(acl, static_cast<DWORD>(acl_.size()), ACL_REVISION) &&
        ::AddAccessAllowedAceEx(acl, ACL_REVISION, OBJECT_INHERIT_ACE | CONTAINER_INHERIT_ACE, FILE_ALL_ACCESS, sid) &&
        ::InitializeSecurityDescriptor(&descriptor_, SECURITY_DESCRIPTOR_REVISION) &&
        ::SetSecurityDescriptorDacl(&descriptor_, TRUE, acl, FALSE) &&
        ::SetSecurityDescriptorControl(&descriptor_, SE_DACL_PROTECTED, SE_DACL_PROTECTED);
}

// Opening a folder needs the backup flag. The attributes are then read from the handle itself, so
// what was checked is what the caller gets, and must close.
HANDLE open_real_folder(const std::wstring& path, bool write_dac) {
    HANDLE folder = ::CreateFileW(path.c_str(), READ_CONTROL | (write_dac ? WRITE_DAC : 0),
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                  FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (folder == INVALID_HANDLE_VALUE) return nullptr;
    BY_HANDLE_FILE_INFORMATION info{};
    if (!::GetFileInformationByHandle(folder, &info) || (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0 ||
        (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
        ::CloseHandle(folder);
        return nullptr;
    }
    return folder;
}

std::vector<unsigned char> owner_of(HANDLE object) {
    DWORD size = 0;
    ::GetKernelObjectSecurity(object, OWNER_SECURITY_INFORMATION, nullptr, 0, &size);
    if (size == 0) return {};
    std::vector<unsigned char> descriptor(size);
    PSID owner = nullptr;
    BOOL defaulted = FALSE;
    if (!::GetKernelObjectSecurity(object, OWNER_SECURITY_INFORMATION, descriptor.data(), size, &size) ||
        !::GetSecurityDescriptorOwner(descriptor.data(), &owner, &defaulted) || owner == nullptr) {
        return {};
    }
    const auto* bytes = static_cast<const unsigned char*>(owner);
    return std::vector<unsigned char>(bytes, bytes + ::GetLengthSid(owner));
}

// Deletes in two steps, files and then folders, and reports only whether the last removal worked.
bool remove_unless_held(const std::wstring& path) {
    std::vector<std::wstring> folders;
    {
        // This scope closes the handles before the folders are removed; a folder still holding a
        // file cannot go.
        HandleList files;
        if (!take_files(path, files, folders)) return false;
        // Marked while every file is still ours alone; each goes as its
        // handle closes.
        for (HANDLE file : files.handles) {
            FILE_DISPOSITION_INFO gone{TRUE};
            ::SetFileInformationByHandle(file, FileDispositionInfo, &gone, sizeof gone);
        }
    }
    // Failures here need no check: a subfolder that stays makes the final removal fail, and the
    // result is false.
    for (const std::wstring& folder : folders) ::RemoveDirectoryW(folder.c_str());
    return ::RemoveDirectoryW(path.c_str()) != 0;
}

}  // namespace KORVEL::platform
