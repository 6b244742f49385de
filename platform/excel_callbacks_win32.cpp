#include "platform/excel_callbacks.h"

#include <windows.h>

#include <cctype>
#include <cwchar>
#include <iterator>

namespace KORVEL::platform {

namespace {

// XLCALL32.DLL sits beside EXCEL.EXE and is usually loaded already. When it
// is not, and it is needed (no version-12 callback), it is looked for only in
// the host's own folder and in System32, never in the current folder or on
// PATH, where anyone could plant one. Once loaded it stays for the rest of
// the process, so the pointer stays valid.
HMODULE excel4_module(bool needed) {
    HMODULE module = ::GetModuleHandleA("XLCALL32.DLL");
    if (module == nullptr && needed) {
        module = ::LoadLibraryExA("XLCALL32.DLL", nullptr,
                                  LOAD_LIBRARY_SEARCH_APPLICATION_DIR | LOAD_LIBRARY_SEARCH_SYSTEM32);
    }
    return module;
}

void* exported(HMODULE module, const char* name) {
    return module != nullptr ? reinterpret_cast<void*>(::GetProcAddress(module, name)) : nullptr;
}

bool has_wizard_class(HWND window) {
    static const char prefix[] = "bosa_sdm_xl";
    char name[64] = {};
    if (::GetClassNameA(window, name, sizeof name) <= 0) return false;
    for (std::size_t i = 0; i + 1 < sizeof prefix; ++i) {
        if (std::tolower(static_cast<unsigned char>(name[i])) != prefix[i]) return false;
    }
    return true;
}

// Excel's modeless Find and Replace dialog has the wizard's class, and its
// Replace All recalculates while it is open: it is known by its title, in
// each of Excel's languages.
bool is_find_and_replace(HWND window) {
    static const wchar_t* const titles[] = {
        L"Find and Replace",
        L"Suchen und Ersetzen",
        L"Rechercher et remplacer",
        L"Buscar y reemplazar",
        L"Trova e sostituisci",
        L"Localizar e substituir",
        L"Zoeken en vervangen",
        L"\u691c\u7d22\u3068\u7f6e\u63db",  // Japanese
        L"\u67e5\u627e\u548c\u66ff\u6362",  // Chinese
    };
    wchar_t title[64] = {};
    if (::GetWindowTextW(window, title, static_cast<int>(std::size(title))) <= 0) return false;
    for (const wchar_t* known : titles) {
        if (std::wcscmp(title, known) == 0) return true;
    }
    return false;
}

struct WizardSearch {
    const std::function<std::uintptr_t()>* main_window;
    bool low_word_only;
    bool main_window_known = false;
    std::uintptr_t main_window_handle = 0;
    bool found = false;
};

// Compares the window's parent (or owner) with Excel's main window, asking
// Excel for that handle at most once per search.
bool has_main_window_parent(HWND window, WizardSearch& search) {
    if (!search.main_window_known) {
        search.main_window_known = true;
        // Nothing may unwind through EnumWindows: an Excel that cannot answer
        // simply has no main window to compare with.
        try {
            search.main_window_handle = (*search.main_window)();
        } catch (...) {
            search.main_window_handle = 0;
        }
    }
    auto parent = reinterpret_cast<std::uintptr_t>(::GetParent(window));
    std::uintptr_t main = search.main_window_handle;
    if (search.low_word_only) {
        parent &= 0xFFFF;
        main &= 0xFFFF;
    }
    return parent != 0 && parent == main;
}

BOOL CALLBACK look_at_window(HWND window, LPARAM context) {
    auto& search = *reinterpret_cast<WizardSearch*>(context);
    if (!::IsWindowVisible(window) || !has_wizard_class(window) || is_find_and_replace(window)) return TRUE;
    DWORD process = 0;
    ::GetWindowThreadProcessId(window, &process);
    if (process == ::GetCurrentProcessId() || has_main_window_parent(window, search)) {
        search.found = true;
        return FALSE;
    }
    return TRUE;
}

}  // namespace

ExcelLink find_excel_link() {
    ExcelLink link;
    link.md_callback12 = exported(::GetModuleHandleA(nullptr), "MdCallBack12");
    link.excel4v = exported(excel4_module(link.md_callback12 == nullptr), "Excel4v");
    return link;
}

// The wizard is a visible top-level window of a "bosa_sdm_XL..." class. Up to
// Excel 2010 its parent is Excel's main window; from Excel 2013 on, with one
// window per workbook, it is not, but it always lives in Excel's own process.
// So a window of the class in this process counts, and so does one elsewhere
// whose parent is Excel's main window; but never Find and Replace, whose
// class is the same.
bool function_wizard_open(const ExcelLink&, const std::function<std::uintptr_t()>& main_window, bool low_word_only) {
    WizardSearch search{&main_window, low_word_only};
    ::EnumWindows(&look_at_window, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

}  // namespace KORVEL::platform
