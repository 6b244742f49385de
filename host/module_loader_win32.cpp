// Windows: modules through LoadLibrary, and the host process's own export of
// MdCallBack12, which is where an add-in looks for Excel's version-12
// callback (GetModuleHandle(NULL)). A program's exports are fixed when it is
// linked, so the emulator's executable always carries MdCallBack12 and keeps
// it hidden (its export name altered in place) unless a callback library that
// offers version 12 is loaded; the export forwards to that library. The
// version-4 library is named XLCALL32.DLL, where an add-in looks for Excel4v.
#include <windows.h>

#include <cstring>
#include <string>

#include "host/value.h"
#include "host/module_loader.h"
#include "platform/excel_abi.h"
#include "xlkit/xl_types.h"

namespace {

xl::MdCallBack12Proc forward12 = nullptr;
void* forward12_module = nullptr;

}  // namespace

XLL_EXPORT int XLL_STDCALL MdCallBack12(int xlfn, int count, xl::XLOPER12** args, xl::XLOPER12* result) {
    return forward12 ? forward12(xlfn, count, args, result) : xl::xlretFailed;
}

namespace xlhost {

namespace {

constexpr char export12[] = "MdCallBack12";
// The hidden spelling differs in the last character only and sorts where the
// real one does, so the loader's binary search over the names still works.
constexpr char hidden_last = '0';

// The name string of the executable's MdCallBack12 export, or null.
char* exported_name12() {
    auto* base = reinterpret_cast<unsigned char*>(::GetModuleHandleA(nullptr));
    const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
    const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
    const IMAGE_DATA_DIRECTORY& dir = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_EXPORT];
    if (dir.VirtualAddress == 0) return nullptr;
    const auto* exports = reinterpret_cast<const IMAGE_EXPORT_DIRECTORY*>(base + dir.VirtualAddress);
    const auto* names = reinterpret_cast<const DWORD*>(base + exports->AddressOfNames);
    const std::size_t stem = sizeof export12 - 2;
    for (DWORD i = 0; i < exports->NumberOfNames; ++i) {
        char* name = reinterpret_cast<char*>(base + names[i]);
        if (std::strncmp(name, export12, stem) == 0 && (name[stem] == export12[stem] || name[stem] == hidden_last) &&
            name[stem + 1] == '\0') {
            return name;
        }
    }
    return nullptr;
}

void show_export12(bool shown) {
    char* name = exported_name12();
    if (!name) throw HostError("the emulator's executable exports no MdCallBack12");
    const std::size_t last = sizeof export12 - 2;
    DWORD old = 0;
    if (!::VirtualProtect(name, sizeof export12, PAGE_READWRITE, &old)) {
        throw HostError("cannot change the emulator's export table");
    }
    name[last] = shown ? export12[last] : hidden_last;
    ::VirtualProtect(name, sizeof export12, old, &old);
}

// Hidden from the start: an executable that never loads the version-12
// library looks like a host without Excel 12.
const bool hidden_at_start = (show_export12(false), true);

std::string last_error_text() {
    char* text = nullptr;
    const DWORD code = ::GetLastError();
    ::FormatMessageA(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                     nullptr, code, 0, reinterpret_cast<char*>(&text), 0, nullptr);
    std::string why = text ? text : "error " + std::to_string(code);
    if (text) ::LocalFree(text);
    while (!why.empty() && (why.back() == '\n' || why.back() == '\r')) why.pop_back();
    return why;
}

}  // namespace

// The path is UTF-8, like every text the emulator holds; it goes to Windows
// as UTF-16, so that a folder the ANSI code page cannot name still loads, as
// it does in Excel.
void* load_module(const std::string& path, bool global) {
    (void)hidden_at_start;
    std::wstring wide;
    if (const int n = ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, path.data(), static_cast<int>(path.size()),
                                            nullptr, 0);
        n > 0) {
        wide.resize(static_cast<std::size_t>(n));
        ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, path.data(), static_cast<int>(path.size()), &wide[0], n);
    }
    if (wide.empty()) throw HostError("cannot load " + path + ": the path is not UTF-8");
    HMODULE module = ::LoadLibraryW(wide.c_str());
    if (!module) throw HostError("cannot load " + path + ": " + last_error_text());
    if (global) {
        if (auto callback = reinterpret_cast<xl::MdCallBack12Proc>(module_symbol(module, export12))) {
            forward12 = callback;
            forward12_module = module;
            show_export12(true);
        }
    }
    return module;
}

void unload_module(void* module) {
    if (!module) return;
    if (module == forward12_module) {
        show_export12(false);
        forward12 = nullptr;
        forward12_module = nullptr;
    }
    ::FreeLibrary(static_cast<HMODULE>(module));
}

void* module_symbol(void* module, const std::string& name) {
    return reinterpret_cast<void*>(::GetProcAddress(static_cast<HMODULE>(module), name.c_str()));
}

// Where an add-in looks: the process's own exports, then XLCALL32.DLL.
void* process_symbol(const std::string& name) {
    if (void* own = reinterpret_cast<void*>(::GetProcAddress(::GetModuleHandleA(nullptr), name.c_str()))) return own;
    HMODULE xlcall = ::GetModuleHandleA("XLCALL32.DLL");
    return xlcall ? reinterpret_cast<void*>(::GetProcAddress(xlcall, name.c_str())) : nullptr;
}

std::string program_folder() {
    char buffer[MAX_PATH];
    const DWORD n = ::GetModuleFileNameA(nullptr, buffer, MAX_PATH);
    if (n == 0 || n >= MAX_PATH) return "";
    const std::string path(buffer, n);
    return path.substr(0, path.find_last_of("\\/") + 1);
}

}  // namespace xlhost
