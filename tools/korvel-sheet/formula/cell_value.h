#ifndef KORVEL_SHEET_CELL_VALUE_H
#define KORVEL_SHEET_CELL_VALUE_H

// What one worksheet cell holds once it has been read or calculated, and
// what a formula hands to a worksheet function for one argument.

#include <string>
#include <vector>

namespace korvel_sheet {

// Excel's error codes, as the add-in's kit receives them.
enum class ErrorCode : unsigned char { null_ = 0, div0 = 7, value = 15, ref = 23, name = 29, num = 36, na = 42 };

inline constexpr ErrorCode error_codes[] = {ErrorCode::null_, ErrorCode::div0, ErrorCode::value, ErrorCode::ref,
                                            ErrorCode::name,  ErrorCode::num,  ErrorCode::na};

// The text Excel shows for an error code ("#NAME?").
std::string error_text(ErrorCode code);

// The small members come first, where they share one word: a grid holds a
// value per cell.
struct CellValue {
    enum class Kind : unsigned char { empty, number, text, boolean, error };
    Kind kind = Kind::empty;
    bool boolean = false;
    ErrorCode error = ErrorCode::value;
    double number = 0;
    std::string text;

    static CellValue make_number(double n);
    static CellValue make_text(std::string t);
    static CellValue make_boolean(bool b);
    static CellValue make_error(ErrorCode e);
};

bool operator==(const CellValue& a, const CellValue& b);

// The value as a CSV field shows it: numbers in Excel's General format,
// booleans as TRUE / FALSE, errors as Excel's error texts.
std::string display_text(const CellValue& v);

// One argument of a worksheet call: omitted, one value, or a block of cells
// (rows x columns, row-major) as a range passes them.
struct ArgValue {
    enum class Kind { missing, scalar, block };
    Kind kind = Kind::missing;
    CellValue scalar;
    int rows = 0;
    int columns = 0;
    std::vector<CellValue> cells;
    // A block of numbers alone may hold them here instead, row-major, with
    // `cells` empty: a range of data then costs 8 bytes a cell, not a whole
    // CellValue.
    std::vector<double> numbers;

    // The cell at row-major index i of a block, held either way.
    CellValue cell(size_t i) const { return cells.empty() ? CellValue::make_number(numbers[i]) : cells[i]; }
};

}  // namespace korvel_sheet

#endif
