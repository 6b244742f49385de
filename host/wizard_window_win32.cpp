#include "host/wizard_window.h"

#include <windows.h>

#include "host/value.h"

namespace xlhost {

namespace {

constexpr char wizard_class[] = "bosa_sdm_XL9";
HWND wizard = nullptr;

void register_class() {
    static const bool registered = [] {
        WNDCLASSA wc{};
        wc.lpfnWndProc = ::DefWindowProcA;
        wc.hInstance = ::GetModuleHandleA(nullptr);
        wc.lpszClassName = wizard_class;
        return ::RegisterClassA(&wc) != 0 || ::GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
    }();
    if (!registered) throw HostError("cannot register the function wizard's window class");
}

}  // namespace

// Like the wizard of Excel 2013 and later, the window has no owner: its
// parent there is a workbook window, never Excel's main window.
void show_wizard_window(bool open) {
    if (open && !wizard) {
        register_class();
        wizard = ::CreateWindowExA(0, wizard_class, "Function Arguments", WS_POPUP | WS_VISIBLE, 0, 0, 320, 200,
                                   nullptr, nullptr, ::GetModuleHandleA(nullptr), nullptr);
        if (!wizard) throw HostError("cannot create the function wizard's window");
    } else if (!open && wizard) {
        ::DestroyWindow(wizard);
        wizard = nullptr;
    }
}

}  // namespace xlhost
