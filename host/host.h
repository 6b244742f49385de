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
#include <stdexcept>
#include <string>
#include <vector>

namespace xlhost {

// A breach of Excel's rules by the add-in, or a misuse of the emulator.
class HostError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

enum class Mode { excel12, excel4 };

// One cell value: what a worksheet passes to a function and what a cell
// shows. Texts are UTF-8. An array holds rows * columns cells row-major,
// either as general cells or, for large numeric blocks, compactly as numbers.
struct Value {
  enum class Kind { missing, nil, number, text, boolean, error, array };

  Kind kind = Kind::missing;
  double number_value = 0;
  std::string text_value;
  bool bool_value = false;
  int error_code = 0;
  bool null_result = false;     // a null result pointer: shown as #NUM!
  std::size_t rows = 0;
  std::size_t columns = 0;
  std::vector<Value> cells;     // general array cells
  std::vector<double> numbers;  // numeric array cells (then cells is empty)

  static Value missing();
  static Value nil();
  static Value number(double v);
  static Value text(std::string utf8);
  static Value boolean(bool v);
  static Value error(int code);
  // A block of cells, row-major; throws HostError if the count is wrong.
  static Value array(std::size_t rows, std::size_t columns, std::vector<Value> cells);
  static Value numbers_array(std::size_t rows, std::size_t columns, std::vector<double> numbers);
  static Value row(std::vector<Value> cells);
  static Value column(std::vector<Value> cells);
  static Value number_column(std::vector<double> numbers);

  // The cell at row-major index i of an array (either storage).
  Value cell(std::size_t i) const;
  // A short readable form, e.g. 1.5, "abc", TRUE, #VALUE!, {1,2;3,4}, null.
  std::string describe() const;
  bool operator==(const Value& other) const;
  bool operator!=(const Value& other) const { return !(*this == other); }
};

// The cell or range that calls a worksheet function, or VBA.
struct Caller {
  enum class Kind { cell, vba };
  Kind kind = Kind::cell;
  std::uintptr_t sheet_id = 0x12345678;
  int row_first = 0;  // 0-based, inclusive
  int row_last = 0;
  int col_first = 0;
  int col_last = 0;

  static Caller cell(std::uintptr_t sheet_id, int row, int column);
  static Caller range(std::uintptr_t sheet_id, int row_first, int row_last, int col_first, int col_last);
  static Caller vba();
};

// One xlfRegister call as the host received it: every argument (texts as
// UTF-8, the macro type as a number) and the answer.
struct Registration {
  std::vector<Value> args;
  bool accepted = false;
  double register_id = 0;

  std::string text(std::size_t i) const;  // args[i] as text ("" if absent)
  std::string module() const { return text(0); }
  std::string procedure() const { return text(1); }
  std::string type_text() const { return text(2); }
  std::string function_text() const { return text(3); }
  std::string argument_text() const { return text(4); }
  double macro_type() const;
  std::string category() const { return text(6); }
  std::string shortcut() const { return text(7); }
  std::string help_topic() const { return text(8); }
  std::string function_help() const { return text(9); }
  // The arguments the type text declares: its letters before any mark, less
  // the result's.
  std::size_t argument_count() const;
  // The help text of argument i (0-based), "" if not given.
  std::string argument_help(std::size_t i) const { return text(10 + i); }
  // How many of the arguments have a help text.
  std::size_t argument_help_count() const;
  // The help texts given after the last argument's, which Excel ignores (an
  // empty one keeps the function wizard from cutting off the last help).
  std::vector<std::string> help_after_arguments() const;
};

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

  struct State;

 private:
  std::unique_ptr<State> state_;
};

}  // namespace xlhost

#endif
