#ifndef KORVEL_TESTS_SUPPORT_WINDOWS_ACCOUNT_H
#define KORVEL_TESTS_SUPPORT_WINDOWS_ACCOUNT_H

// Who the Windows tests run as, the environment their folders come from,
// and files held open as a running plot holds them.

#include <windows.h>

#include <sddl.h>

#include <filesystem>
#include <optional>
#include <string>

namespace korvel_test {

// Sets one environment variable for this process while it lives.
class Variable {
public:
    Variable(const wchar_t* name, const std::wstring& value) : name_(name) {
        wchar_t old[32768];
        const DWORD length = ::GetEnvironmentVariableW(name, old, 32768);
        if (length > 0 && length < 32768) old_ = std::wstring(old, length);
        ::SetEnvironmentVariableW(name, value.c_str());
    }
    ~Variable() { ::SetEnvironmentVariableW(name_, old_ ? old_->c_str() : nullptr); }
    Variable(const Variable&) = delete;
    Variable& operator=(const Variable&) = delete;

private:
    const wchar_t* name_;
    std::optional<std::wstring> old_;
};

// The current user's SID as text (S-1-5-...); empty when it cannot be read.
inline std::string user_sid_text() {
    HANDLE token = nullptr;
    if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &token)) return "";
    unsigned char info[256] = {};
    DWORD size = 0;
    std::string text;
    char* sid = nullptr;
    if (::GetTokenInformation(token, TokenUser, info, sizeof info, &size) &&
        ::ConvertSidToStringSidA(reinterpret_cast<TOKEN_USER*>(info)->User.Sid, &sid)) {
        text = sid;
        ::LocalFree(sid);
    }
    ::CloseHandle(token);
    return text;
}

// A file held open as a running plot holds its error file: shared for
// reading, writing and deleting.
class HeldFile {
public:
    explicit HeldFile(const std::filesystem::path& path)
        : handle_(::CreateFileW(path.wstring().c_str(), GENERIC_WRITE,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, CREATE_ALWAYS,
                                FILE_ATTRIBUTE_NORMAL, nullptr)) {}
    ~HeldFile() { ::CloseHandle(handle_); }
    HeldFile(const HeldFile&) = delete;
    HeldFile& operator=(const HeldFile&) = delete;
    bool open() const { return handle_ != INVALID_HANDLE_VALUE; }

private:
    HANDLE handle_;
};

}  // namespace korvel_test

#endif
