#ifndef KORVEL_TESTS_PLATFORM_CHILD_SUPPORT_WIN32_H
#define KORVEL_TESTS_PLATFORM_CHILD_SUPPORT_WIN32_H

// Helpers for the tests of the Windows child-process layer: environment
// variables set for a test's lifetime, and the processes a child started.

#include <windows.h>
#include <tlhelp32.h>

#include <optional>
#include <string>
#include <vector>

namespace korvel_win {

// Sets (or, with nothing, removes) a variable of this process's environment,
// which children inherit, and puts the old value back at the end.
class EnvironmentVariable {
public:
    EnvironmentVariable(std::string name, const std::optional<std::string>& value)
        : name_(std::move(name)), old_(get(name_)) {
        set(name_, value);
    }
    ~EnvironmentVariable() { set(name_, old_); }
    EnvironmentVariable(const EnvironmentVariable&) = delete;
    EnvironmentVariable& operator=(const EnvironmentVariable&) = delete;

    static std::optional<std::string> get(const std::string& name) {
        std::vector<char> buffer(32768);
        const DWORD n = ::GetEnvironmentVariableA(name.c_str(), buffer.data(), static_cast<DWORD>(buffer.size()));
        if (n == 0 && ::GetLastError() == ERROR_ENVVAR_NOT_FOUND) return std::nullopt;
        return std::string(buffer.data(), n);
    }

private:
    static void set(const std::string& name, const std::optional<std::string>& value) {
        ::SetEnvironmentVariableA(name.c_str(), value ? value->c_str() : nullptr);
        // The C run-time keeps a copy of its own for getenv.
        _putenv_s(name.c_str(), value ? value->c_str() : "");
    }

    std::string name_;
    std::optional<std::string> old_;
};

// The ids of the processes whose parent is the given one and whose program
// file is called exe_name (case aside).
inline std::vector<DWORD> children_of(DWORD parent, const std::wstring& exe_name) {
    std::vector<DWORD> ids;
    const HANDLE snapshot = ::CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snapshot == INVALID_HANDLE_VALUE) return ids;
    PROCESSENTRY32W entry{};
    entry.dwSize = sizeof entry;
    for (BOOL more = ::Process32FirstW(snapshot, &entry); more; more = ::Process32NextW(snapshot, &entry)) {
        if (entry.th32ParentProcessID == parent && entry.th32ProcessID != parent &&
            ::lstrcmpiW(entry.szExeFile, exe_name.c_str()) == 0) {
            ids.push_back(entry.th32ProcessID);
        }
    }
    ::CloseHandle(snapshot);
    return ids;
}

// A handle to the program exe_name that cmd (the given process) has started,
// waited for up to about ten seconds; null when none appears.
inline HANDLE open_started_program(DWORD cmd, const std::wstring& exe_name) {
    for (int attempt = 0; attempt < 1000; ++attempt) {
        const std::vector<DWORD> ids = children_of(cmd, exe_name);
        if (!ids.empty()) {
            return ::OpenProcess(SYNCHRONIZE | PROCESS_TERMINATE | PROCESS_QUERY_LIMITED_INFORMATION, FALSE, ids[0]);
        }
        ::Sleep(10);
    }
    return nullptr;
}

// How many handles this process holds, as the system's handle table lists
// them (GetProcessHandleCount answers 0 under Wine); -1 when it will not say.
inline int open_handle_count() {
    struct Entry {
        PVOID object;
        ULONG_PTR process;
        ULONG_PTR handle;
        ULONG access;
        USHORT creator;
        USHORT type;
        ULONG attributes;
        ULONG reserved;
    };
    struct Table {
        ULONG_PTR count;
        ULONG_PTR reserved;
        Entry entries[1];
    };
    using Query = LONG(NTAPI*)(ULONG, PVOID, ULONG, PULONG);
    const auto query = reinterpret_cast<Query>(
        reinterpret_cast<void*>(::GetProcAddress(::GetModuleHandleW(L"ntdll.dll"), "NtQuerySystemInformation")));
    constexpr ULONG extended_handle_information = 64;
    constexpr LONG too_small = static_cast<LONG>(0xC0000004L);
    std::vector<unsigned char> buffer(1 << 20);
    for (;;) {
        ULONG needed = 0;
        const LONG status = query == nullptr ? -1
                                             : query(extended_handle_information, buffer.data(),
                                                     static_cast<ULONG>(buffer.size()), &needed);
        if (status == 0) break;
        if (status != too_small) return -1;
        buffer.resize(buffer.size() * 2);
    }
    const auto* table = reinterpret_cast<const Table*>(buffer.data());
    int count = 0;
    for (ULONG_PTR i = 0; i < table->count; ++i) {
        if (table->entries[i].process == ::GetCurrentProcessId()) ++count;
    }
    return count;
}

// Whether the process has ended within the given time.
inline bool ends_within(HANDLE process, DWORD milliseconds) {
    return ::WaitForSingleObject(process, milliseconds) == WAIT_OBJECT_0;
}

}  // namespace korvel_win

#endif
