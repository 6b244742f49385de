#ifndef KORVEL_XLKIT_XLF_OPER_H
#define KORVEL_XLKIT_XLF_OPER_H

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// What a worksheet function receives and returns. The same exported symbol
// serves both interfaces: the registered letter (P or Q) makes Excel pass an
// XLOPER* or an XLOPER12*. It stays at global scope beside Excel's own C
// types, as the exported entry points spell their signatures with it.
using LPXLFOPER = void*;

namespace KORVEL::xlkit {

// The sheet and first area of a reference; rows and columns are 0-based and
// inclusive.
struct XlfRef {
    std::uintptr_t sheet_id = 0;
    int row_first = 0;
    int row_last = 0;
    int col_first = 0;
    int col_last = 0;
};

// One Excel value of a known version: an XLOPER (4) or an XLOPER12 (12). It
// either borrows a value that someone else owns (Excel's argument, or a cell
// of another value) or holds a value the kit built for an argument of a call.
// Everything here reads the value alone and never calls Excel; the
// conversions that may ask Excel are in xlf_coerce.h.
class XlfOper {
public:
    // An omitted value (xltypeMissing) without storage, of neither version.
    XlfOper() = default;
    // Borrows `value`, an XLOPER12 when `version` is 12 and an XLOPER for any
    // other version; never frees it.
    XlfOper(LPXLFOPER value, int version);
    XlfOper(XlfOper&& other) noexcept;
    XlfOper& operator=(XlfOper&& other) noexcept;
    XlfOper(const XlfOper&) = delete;
    XlfOper& operator=(const XlfOper&) = delete;
    ~XlfOper() = default;

    // Kit-built values of `version`, for the arguments of XlfExcel::call.
    // text() throws std::runtime_error for invalid narrow text and keeps at
    // most max_length bytes (version 4, never more than 255) or UTF-16 units
    // (version 12), never cutting inside a character.
    static XlfOper text(std::string_view narrow, int version, std::size_t max_length = 32767);
    static XlfOper number(double value, int version);
    static XlfOper integer(int value, int version);
    // An omitted value in storage of its own, for Excel to write an answer into.
    static XlfOper missing(int version);

    // 12 or 4; 0 for the storage-less omitted value.
    int version() const { return version_; }

    // True for an omitted argument.
    bool is_missing() const;
    // True for an empty cell.
    bool is_nil() const;
    // True for a reference of either kind (xltypeRef, xltypeSRef).
    bool is_ref() const;
    // True for a reference to the current sheet (xltypeSRef), which carries no
    // sheet identifier.
    bool is_sheet_ref() const;
    // True for an error value.
    bool is_error() const;
    // True for the error value #N/A, Excel's "no value available".
    bool is_not_available() const;
    // True for a text.
    bool is_text() const;

    // The text of a text value, as narrow text; nothing for other values.
    // Throws std::runtime_error for a text without characters or one that is
    // not valid UTF-16.
    std::optional<std::string> read_text() const;
    // The number of a number or integer value; nothing for other values.
    std::optional<double> read_number() const;
    // The boolean of a boolean value; nothing for other values.
    std::optional<bool> read_bool() const;
    // The sheet and first area of an xltypeRef with at least one area; nothing
    // for anything else (an xltypeSRef included).
    std::optional<XlfRef> read_ref() const;

    // An array (xltypeMulti): its shape, and each cell, row-major, borrowed
    // from it with its version. rows() and columns() are 0 for other values;
    // cell() is for 0 <= index < rows() * columns() only.
    bool is_array() const;
    std::size_t rows() const;
    std::size_t columns() const;
    XlfOper cell(std::size_t index) const;
    // Appends the cells of an array from `first` on to `out` as long as they
    // are plain numbers (xltypeNum), and returns the index of the first cell
    // that is not one (rows() * columns() when none is left): the common
    // case of a column of numbers read in one pass, without a value per cell.
    // For arrays only.
    std::size_t append_numbers(std::size_t first, std::vector<double>& out) const;

    // The raw value, to pass to Excel.
    LPXLFOPER get() const { return value_; }

private:
    // Storage of `bytes` for a kit-built value of `version`.
    XlfOper(std::size_t bytes, int version);
    // A kit-built scalar: `set` fills the XLOPER or XLOPER12 of `version`.
    template <class Set>
    static XlfOper scalar(int version, Set set);

    void* value_ = nullptr;  // XLOPER* or XLOPER12*
    int version_ = 0;
    std::unique_ptr<unsigned char[]> owned_;  // storage of a kit-built value
};

}  // namespace KORVEL::xlkit

#endif
