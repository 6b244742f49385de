#ifndef KORVEL_PLATFORM_EXCEL_CALLBACKS_H
#define KORVEL_PLATFORM_EXCEL_CALLBACKS_H

#include <cstdint>
#include <functional>

namespace KORVEL::platform {

// What the host process offers an Excel add-in; null where it offers nothing.
// Valid until the add-in is closed: a later open must look again.
struct ExcelLink {
    void* md_callback12 = nullptr;  // MdCallBack12, exported by the host process
    void* excel4v = nullptr;        // Excel4v (Windows: from XLCALL32.DLL)
    void* wizard_probe = nullptr;   // POSIX: the host's int xlhost_wizard_open(void)
};

// Looks the callbacks up in the running process. Never calls them.
ExcelLink find_excel_link();

// True while Excel's function wizard is open. `main_window` answers Excel's
// main window handle as xlGetHwnd reports it; it is called only where the
// platform's test needs it, and `low_word_only` says that the handle holds
// only its low 16 bits (the version-4 interface).
bool function_wizard_open(const ExcelLink& link, const std::function<std::uintptr_t()>& main_window,
                          bool low_word_only);

}  // namespace KORVEL::platform

#endif
