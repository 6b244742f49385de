#ifndef KORVEL_XLKIT_XLF_OPER_H
#define KORVEL_XLKIT_XLF_OPER_H

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "xlkit/cell_matrix.h"

// What a worksheet function receives and returns. The same exported symbol
// serves both interfaces: the registered letter (P or Q) makes Excel pass an
// XLOPER* or an XLOPER12*, and XlfOper reads it by the active version.
using LPXLFOPER = void*;

// The sheet and first area of a reference; rows and columns are 0-based and
// inclusive.
struct XlfRef {
  std::uintptr_t sheet_id = 0;
  int row_first = 0;
  int row_last = 0;
  int col_first = 0;
  int col_last = 0;
};

// One Excel value under whichever interface is active (XlfExcel::version).
// It either borrows a value that Excel passed in, or holds a value that Excel
// handed out as the result of a call (then it owns that value's Excel memory
// and gives it back once, in release() or at the latest in its destructor),
// or holds a value the kit built for an argument of a call.
class XlfOper {
 public:
  // An omitted value (xltypeMissing), kit-built.
  XlfOper();
  // Borrows a value Excel passed to a worksheet function; never frees it.
  explicit XlfOper(LPXLFOPER value);
  XlfOper(XlfOper&& other) noexcept;
  XlfOper& operator=(XlfOper&& other) noexcept;
  XlfOper(const XlfOper&) = delete;
  XlfOper& operator=(const XlfOper&) = delete;
  ~XlfOper();

  // Kit-built values, for the arguments of XlfExcel::call. text() throws
  // std::runtime_error for invalid narrow text and keeps at most max_length
  // bytes (version 4, never more than 255) or UTF-16 units (version 12),
  // never cutting inside a character.
  static XlfOper text(std::string_view narrow, std::size_t max_length = 32767);
  static XlfOper number(double value);
  static XlfOper integer(int value);

  // True for an omitted argument.
  bool is_missing() const;
  // True for an empty cell.
  bool is_nil() const;
  // True for a reference of either kind (xltypeRef, xltypeSRef).
  bool is_ref() const;
  // True for an error value.
  bool is_error() const;
  // True for a text.
  bool is_text() const;

  // The value as narrow text; texts directly, everything else through Excel's
  // coercion (xlCoerce). Throws what the callback's code means (kit exception
  // or std::runtime_error), "command failed" when Excel answers with an error
  // value, std::runtime_error for a text that is not valid UTF-16.
  std::string as_string() const;
  // The value as a number, numbers directly, others coerced by Excel; throws
  // as as_string does.
  double as_double() const;
  // The value as a boolean, booleans directly, others coerced by Excel.
  bool as_bool() const;
  // Omitted: no numbers; a number: one; one row or one column of cells: each
  // cell in order, read as by as_double; several rows and several columns:
  // std::runtime_error "command failed". Anything else is coerced by Excel
  // to a number and gives one.
  std::vector<double> as_double_vector() const;
  // As as_double_vector, except for the cells that hold no value: an empty
  // cell inside a row or column of cells, and the error value #N/A wherever
  // it stands (alone it gives one number), each give `gap` instead of
  // Excel's coercion (0, or a failure). Other error values still fail.
  std::vector<double> as_double_vector(double gap) const;
  // The sheet and first area of a reference. An xltypeSRef is coerced to an
  // xltypeRef by Excel to learn its sheet. Throws "command failed" for a value
  // that is not a reference, or what the coercion throws.
  XlfRef as_ref() const;

  // Gives Excel-owned memory (a value Excel handed out as a call's result)
  // back through xlFree, once, as Excel gave it; borrowed and kit-built
  // values are left alone. Never throws. Afterwards the value is missing.
  void release() noexcept;

  // The raw value, to pass to Excel.
  LPXLFOPER get() const { return value_; }

  // Results for a worksheet function to return. Each lives in the kit's
  // temporary memory until the next XlfExcel::free_memory.
  // A text; under version 4 cut to its first 254 bytes (never inside a
  // character); under version 12 converted to UTF-16 (std::runtime_error for
  // invalid narrow text) and cut to 32767 units.
  static LPXLFOPER text_result(std::string_view narrow);
  // An error value, e.g. 15 for #VALUE!.
  static LPXLFOPER error_result(int code);
  // An Excel array of the same cells (#VALUE! for a matrix without cells).
  static LPXLFOPER matrix_result(const CellMatrix& matrix);

 private:
  friend class XlfExcel;
  // A kit-built scalar: `set` fills the XLOPER or XLOPER12 of the active version.
  template <class Set>
  static XlfOper scalar(Set set);
  // as_double_vector with or without a gap value.
  std::vector<double> read_numbers(const double* gap) const;

  void* value_ = nullptr;                    // XLOPER* or XLOPER12*
  std::unique_ptr<unsigned char[]> owned_;   // storage of a kit-built value
  bool excel_owned_ = false;                 // handed out by Excel: give back
};

#endif
