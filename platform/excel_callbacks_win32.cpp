#include "platform/excel_callbacks.h"

#include <windows.h>

#include <cctype>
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

// The title of Excel's modeless Find and Replace dialog in each language
// Excel ships that we can name. Where each comes from:
//   dialog: the title of Excel's own dialog, as Korvel has matched it
//           since the first wizard test;
//   term:   the wording Microsoft's Office translations use for the
//           command and its dialog in that language, as known to us; not
//           yet seen in a running Excel of that language.
// Non-ASCII letters are written as escapes, so that no compiler's idea of
// the source's code page can change them.
struct KnownTitle {
    const char* language;
    const char* source;  // "dialog" or "term", as above
    const wchar_t* title;
};

constexpr KnownTitle find_and_replace_titles[] = {
    {"English", "dialog", L"Find and Replace"},
    {"German", "dialog", L"Suchen und Ersetzen"},
    {"French", "dialog", L"Rechercher et remplacer"},
    {"Spanish", "dialog", L"Buscar y reemplazar"},
    {"Italian", "dialog", L"Trova e sostituisci"},
    {"Portuguese, Brazil and Portugal", "dialog", L"Localizar e substituir"},
    {"Dutch", "dialog", L"Zoeken en vervangen"},
    {"Japanese", "dialog", L"\u691c\u7d22\u3068\u7f6e\u63db"},
    {"Chinese, Simplified", "dialog", L"\u67e5\u627e\u548c\u66ff\u6362"},
    {"Chinese, Traditional", "term", L"\u5c0b\u627e\u53ca\u53d6\u4ee3"},
    {"Korean", "term", L"\ucc3e\uae30 \ubc0f \ubc14\uafb8\uae30"},
    {"Russian", "term", L"\u041d\u0430\u0439\u0442\u0438 \u0438 \u0437\u0430\u043c\u0435\u043d\u0438\u0442\u044c"},
    {"Polish", "term", L"Znajdowanie i zamienianie"},
    {"Czech", "term", L"Naj\u00edt a nahradit"},
    {"Slovak", "term", L"H\u013eada\u0165 a nahradi\u0165"},
    {"Swedish", "term", L"S\u00f6k och ers\u00e4tt"},
    {"Danish", "term", L"S\u00f8g og erstat"},
    {"Norwegian", "term", L"S\u00f8k og erstatt"},
    {"Finnish", "term", L"Etsi ja korvaa"},
    {"Turkish", "term", L"Bul ve De\u011fi\u015ftir"},
    {"Greek", "term",
     L"\u0395\u03cd\u03c1\u03b5\u03c3\u03b7 \u03ba\u03b1\u03b9 "
     L"\u03b1\u03bd\u03c4\u03b9\u03ba\u03b1\u03c4\u03ac\u03c3\u03c4\u03b1\u03c3\u03b7"},
    {"Hungarian", "term", L"Keres\u00e9s \u00e9s csere"},
};

// Excel's modeless Find and Replace dialog has the wizard's class, and its
// Replace All recalculates while it is open: it is known by its title. The
// match ignores case, since translations differ only in capitals between
// Excel versions (Portugal's "Localizar e Substituir"), in any script.
bool is_find_and_replace(HWND window) {
    wchar_t title[128] = {};
    const int length = ::GetWindowTextW(window, title, static_cast<int>(std::size(title)));
    if (length <= 0) return false;
    for (const KnownTitle& known : find_and_replace_titles) {
        if (::CompareStringOrdinal(title, length, known.title, -1, TRUE) == CSTR_EQUAL) return true;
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
