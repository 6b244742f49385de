// The function-wizard test on Windows. Excel's wizard is a visible window of
// a "bosa_sdm_XL..." class in Excel's own process; up to Excel 2010 its
// parent is Excel's main window, from Excel 2013 on a workbook window. The
// add-in counts such a window in its own process, and one in another
// process only when Excel's main window is its parent; Find and Replace,
// which has the same class, never counts.
#include <cstdint>
#include <cstring>
#include <iterator>
#include <string>

#include "tests/windows/addin_fixture.h"

using korvel_win::AddinTest;
namespace fs = std::filesystem;
using xlhost::Value;

namespace {

constexpr char called_from_wizard[] = "Called from wizard";

int startups(const std::string& log) {
    int n = 0;
    for (std::size_t at = log.find("set output\r\n"); at != std::string::npos;
         at = log.find("set output\r\n", at + 1)) {
        ++n;
    }
    return n;
}

// A top-level window of this process, destroyed with the object.
class Window {
public:
    Window(const char* class_name, bool visible, HWND owner = nullptr, const std::wstring& title = L"") {
        const std::wstring wide_class(class_name, class_name + std::strlen(class_name));
        WNDCLASSW wc{};
        wc.lpfnWndProc = ::DefWindowProcW;
        wc.hInstance = ::GetModuleHandleW(nullptr);
        wc.lpszClassName = wide_class.c_str();
        ::RegisterClassW(&wc);
        handle_ = ::CreateWindowExW(0, wide_class.c_str(), title.c_str(), WS_POPUP | (visible ? WS_VISIBLE : 0), 0, 0,
                                    100, 100, owner, nullptr, wc.hInstance, nullptr);
    }
    ~Window() { ::DestroyWindow(handle_); }
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;
    HWND handle() const { return handle_; }

private:
    HWND handle_;
};

// The helper program's wizard-class window, owned by `owner` (or by none),
// shown in another process while the object lives.
class ForeignWizard {
public:
    explicit ForeignWizard(HWND owner) {
        const std::string tag = std::to_string(::GetCurrentProcessId()) + "-" + std::to_string(++serial_);
        const std::string ready_name = "korvel-wizard-ready-" + tag;
        const std::string done_name = "korvel-wizard-done-" + tag;
        ready_ = ::CreateEventA(nullptr, TRUE, FALSE, ready_name.c_str());
        done_ = ::CreateEventA(nullptr, TRUE, FALSE, done_name.c_str());
        std::string line = "\"" + std::string(KORVEL_WIZARD_HELPER) + "\" " +
                           std::to_string(reinterpret_cast<std::uintptr_t>(owner)) + " " + ready_name + " " + done_name;
        STARTUPINFOA si{};
        si.cb = sizeof si;
        started_ = ::CreateProcessA(nullptr, &line[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &process_);
        shown_ = started_ && ::WaitForSingleObject(ready_, 30000) == WAIT_OBJECT_0;
    }
    ~ForeignWizard() {
        ::SetEvent(done_);
        if (started_) {
            ::WaitForSingleObject(process_.hProcess, 30000);
            ::CloseHandle(process_.hProcess);
            ::CloseHandle(process_.hThread);
        }
        ::CloseHandle(ready_);
        ::CloseHandle(done_);
    }
    ForeignWizard(const ForeignWizard&) = delete;
    ForeignWizard& operator=(const ForeignWizard&) = delete;
    bool shown() const { return shown_; }

private:
    static inline int serial_ = 0;
    HANDLE ready_;
    HANDLE done_;
    PROCESS_INFORMATION process_{};
    bool started_ = false;
    bool shown_ = false;
};

}  // namespace

TEST_P(AddinTest, OpenWizardAnswersWithoutStartingGnuplot) {
    host().set_wizard_open(true);
    EXPECT_EQ(call_text("PlotCreate"), called_from_wizard);
    EXPECT_EQ(call_text("PlotCommand", {Value::text("Plot@A1_1@0"), Value::text("plot x")}), called_from_wizard);
    host().set_wizard_open(false);
    // Another cell: a plot the wizard's call had made would not be reused.
    host().set_caller(xlhost::Caller::cell(0x12345678, 1, 1));
    EXPECT_EQ(call_text("PlotCreate").rfind("Plot@B2_", 0), 0u);
    unload();  // waits for every gnuplot that was started
    EXPECT_EQ(startups(standin().log()), 1);
}

TEST_P(AddinTest, WizardClassMatchesWhateverItsCase) {
    Window wizard("Bosa_Sdm_Xl12", true);
    ASSERT_NE(wizard.handle(), nullptr);
    EXPECT_EQ(call_text("PlotCreate"), called_from_wizard);
}

TEST_P(AddinTest, OtherWindowsAreNotTheWizard) {
    Window hidden("bosa_sdm_XL9", false);
    Window other_dialog("bosa_sdm_Mso96", true);
    Window near_miss("bosa_sdm_X", true);
    ASSERT_NE(hidden.handle(), nullptr);
    ASSERT_NE(other_dialog.handle(), nullptr);
    ASSERT_NE(near_miss.handle(), nullptr);
    EXPECT_EQ(call_text("PlotCreate").rfind("Plot@", 0), 0u);
}

// Excel's modeless Find and Replace dialog has the wizard's class, lives in
// Excel's process and is owned by its main window; its Replace All
// recalculates while it is open. In none of Excel's languages is it the
// wizard, whatever the capitals; the wizard, in any language, still counts,
// also open beside it.
TEST_P(AddinTest, FindAndReplaceIsNotTheWizard) {
    Window main_window("XLMAIN", false);
    ASSERT_NE(main_window.handle(), nullptr);
    host().set_main_window(reinterpret_cast<std::uintptr_t>(main_window.handle()));
    const wchar_t* const find_and_replace_titles[] = {
        L"Find and Replace",
        L"Suchen und Ersetzen",
        L"Localizar e Substituir",  // Portugal's capitals
        L"\u691c\u7d22\u3068\u7f6e\u63db",
        L"\u041d\u0430\u0439\u0442\u0438 \u0438 \u0437\u0430\u043c\u0435\u043d\u0438\u0442\u044c",  // Russian
        L"\u041d\u0410\u0419\u0422\u0418 \u0418 \u0417\u0410\u041c\u0415\u041d\u0418\u0422\u042c",  // in capitals
        L"Znajdowanie i zamienianie",
        L"\ucc3e\uae30 \ubc0f \ubc14\uafb8\uae30",
        L"\u5c0b\u627e\u53ca\u53d6\u4ee3",
        L"S\u00f6k och ers\u00e4tt",
        L"Naj\u00edt a nahradit",
        L"S\u00f8g og erstat",
        L"S\u00f8k og erstatt",
        L"Etsi ja korvaa",
        L"Bul ve De\u011fi\u015ftir",
        L"\u0395\u03cd\u03c1\u03b5\u03c3\u03b7 \u03ba\u03b1\u03b9 "
        L"\u03b1\u03bd\u03c4\u03b9\u03ba\u03b1\u03c4\u03ac\u03c3\u03c4\u03b1\u03c3\u03b7",
        L"Keres\u00e9s \u00e9s csere",
    };
    for (std::size_t i = 0; i < std::size(find_and_replace_titles); ++i) {
        Window find_and_replace("bosa_sdm_XL9", true, main_window.handle(), find_and_replace_titles[i]);
        ASSERT_NE(find_and_replace.handle(), nullptr);
        EXPECT_EQ(call_text("PlotCreate").rfind("Plot@A1_", 0), 0u) << "Find and Replace title " << i;
    }
    // Open beside a Find and Replace, the wizard still counts, in any language.
    const wchar_t* const wizard_titles[] = {
        L"Function Arguments",
        L"Funktionsargumente",
        L"\u0410\u0440\u0433\u0443\u043c\u0435\u043d\u0442\u044b \u0444\u0443\u043d\u043a\u0446\u0438\u0438",
        L"Find and Replace 2",  // a title is matched whole, not by its start
        L"",
    };
    Window russian_find_and_replace("bosa_sdm_XL9", true, main_window.handle(), find_and_replace_titles[4]);
    for (std::size_t i = 0; i < std::size(wizard_titles); ++i) {
        Window wizard("bosa_sdm_XL9", true, main_window.handle(), wizard_titles[i]);
        ASSERT_NE(wizard.handle(), nullptr);
        EXPECT_EQ(call_text("PlotCreate"), called_from_wizard) << "wizard title " << i;
    }
}

// Under version 4 Excel answers only the low 16 bits of its main window's
// handle; the comparison then uses those.
TEST_P(AddinTest, WindowOfAnotherProcessCountsOnlyWithExcelsMainWindowAsParent) {
    Window main_window("XLMAIN", false);
    ASSERT_NE(main_window.handle(), nullptr);
    host().set_main_window(reinterpret_cast<std::uintptr_t>(main_window.handle()));
    {
        ForeignWizard unowned(nullptr);
        ASSERT_TRUE(unowned.shown());
        EXPECT_EQ(call_text("PlotCreate").rfind("Plot@", 0), 0u);
    }
    EXPECT_EQ(host().callback_count(xl::xlGetHwnd), 1u);
    {
        ForeignWizard owned(main_window.handle());
        ASSERT_TRUE(owned.shown());
        EXPECT_EQ(call_text("PlotCreate"), called_from_wizard);
    }
}
