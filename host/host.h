#ifndef KORVEL_HOST_HOST_H
#define KORVEL_HOST_HOST_H

// An Excel host emulator: it loads an add-in (an XLL) as Excel would, answers
// the add-in's callbacks, calls its worksheet functions with cell values and
// hands back what the cell would show. It also watches for what would crash
// or corrupt a real Excel and fails with a HostError when it sees it.
//
// Modes. Mode::excel12 makes the process export MdCallBack12 (and Excel4v),
// Mode::excel4 only Excel4v, so the add-in picks the interface exactly as it
// would in Excel. On Linux the callbacks live in two small shared libraries
// (libxlhost_excel12.so, libxlhost_excel4.so) that the Host loads
// RTLD_GLOBAL before the add-in; both also export xlhost_wizard_open. One
// Host at a time per process, and on Linux one mode per process: once an
// add-in has found MdCallBack12 the process keeps exporting it, so a
// version-4 Host after a version-12 one is refused (see host/README.md).

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "host/value.h"

namespace xlhost {

// What one Host keeps, shared by the files that play Excel's parts.
struct HostState;

class Host {
public:
    // Loads the callbacks of `mode`, then the add-in at `addin_path`. Does not
    // open it: call auto_open(). Throws HostError if loading fails, if another
    // Host is alive, or if the process still exports the other mode's callback.
    Host(const std::string& addin_path, Mode mode);
    // Closes the add-in if it is open (xlAutoClose) and unloads it. Breaches
    // found then are not thrown; check() first if they matter.
    ~Host();
    Host(const Host&) = delete;
    Host& operator=(const Host&) = delete;

    Mode mode() const;

    // Calls xlAutoOpen / xlAutoClose and returns what it returned. Throws
    // HostError for a breach seen during the call.
    int auto_open();
    int auto_close();

    // Every xlfRegister call so far, in order (accepted or refused).
    const std::vector<Registration>& registrations() const;

    // Calls the accepted registration whose Excel name matches `excel_name`
    // (ignoring case) with these arguments, omitted trailing ones passed as
    // missing, and returns what the cell shows. Throws HostError for an unknown
    // name, too many arguments, a value the mode cannot carry (a text over 255
    // bytes or more than 65535 rows under version 4), or a breach.
    Value call(const std::string& excel_name, const std::vector<Value>& args = {});

    // Who calls (default: cell A1 of sheet 0x12345678).
    void set_caller(const Caller& caller);
    // Answer xlfCaller with an xltypeRef instead of Excel's xltypeSRef.
    void set_caller_as_ref(bool as_ref);
    // Opens or closes the function wizard.
    void set_wizard_open(bool open);
    // The add-in path that xlGetName answers (default: the loaded path).
    void set_addin_name(const std::string& path);
    // The window handle xlGetHwnd answers (version 4: its low 16 bits).
    void set_main_window(std::uintptr_t hwnd);
    // The content of one cell, for coercing references to values.
    void set_cell(std::uintptr_t sheet_id, int row, int column, const Value& value);
    // Names a sheet, for xlSheetId.
    void set_sheet_name(std::uintptr_t sheet_id, const std::string& name);

    // The next callback of function number `xlfn` answers `code` (result
    // #VALUE!) instead of being carried out. Repeated calls queue up.
    void fail_next(int xlfn, int code);

    // How many callbacks of function number `xlfn` the add-in made so far.
    std::size_t callback_count(int xlfn) const;
    // Excel-owned values handed out and not yet given back.
    std::size_t outstanding() const;
    // Throws HostError for the first breach recorded and not yet thrown.
    void check();

    // An exported symbol of the add-in, or null.
    void* symbol(const std::string& name) const;

private:
    std::unique_ptr<HostState> state_;
};

}  // namespace xlhost

#endif
