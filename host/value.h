#ifndef KORVEL_HOST_VALUE_H
#define KORVEL_HOST_VALUE_H

// The emulator's own data: the values cells hold and functions return, who
// calls, and what an add-in registered. Plain types, so the parts of the
// emulator that convert or record them need no Host.

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "host/cell_value.h"

namespace xlhost {

// A breach of Excel's rules by the add-in, or a misuse of the emulator.
class HostError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

enum class Mode { excel12, excel4 };

// What a worksheet passes to a function and what a function returns: an
// omitted argument, one cell value, or an array of rows * columns cells
// row-major, held either as general cells or, for large numeric blocks,
// compactly as numbers. Texts are UTF-8.
class Value {
public:
    enum class Kind { missing, nil, number, text, boolean, error, array };
    enum class Shape : unsigned char { missing, scalar, array };

    Value() = default;
    static Value missing();
    static Value nil();
    static Value number(double v);
    static Value text(std::string utf8);
    static Value boolean(bool v);
    static Value error(int code);
    static Value of(CellValue v);
    // What a null result pointer reads as: an error the emulator shows as #NUM!.
    static Value null_result_error(int code);
    // A block of cells, row-major; throws HostError if the count is wrong or
    // a cell is an array. An omitted cell reads as empty.
    static Value array(std::size_t rows, std::size_t columns, std::vector<Value> cells);
    static Value array(std::size_t rows, std::size_t columns, std::vector<CellValue> cells);
    static Value numbers_array(std::size_t rows, std::size_t columns, std::vector<double> numbers);
    static Value row(std::vector<Value> cells);
    static Value column(std::vector<Value> cells);
    static Value number_column(std::vector<double> numbers);

    Kind kind() const;
    Shape shape() const { return shape_; }
    // The one value of a scalar (empty for the other shapes).
    const CellValue& scalar() const { return scalar_; }
    double number_value() const { return scalar_.number(); }
    const std::string& text_value() const { return scalar_.text(); }
    bool bool_value() const { return scalar_.boolean(); }
    int error_code() const { return scalar_.is(CellValue::Kind::error) ? int(scalar_.error()) : 0; }
    bool null_result() const { return null_result_; }  // a null result pointer: shown as #NUM!
    std::size_t rows() const { return rows_; }
    std::size_t columns() const { return columns_; }
    const std::vector<CellValue>& cells() const { return cells_; }   // general array cells
    const std::vector<double>& numbers() const { return numbers_; }  // numeric array cells (then cells is empty)

    // The cell at row-major index i of an array (either storage).
    Value cell(std::size_t i) const;
    CellValue cell_value(std::size_t i) const;
    // A short readable form, e.g. 1.5, "abc", TRUE, #VALUE!, {1,2;3,4}, null.
    std::string describe() const;
    bool operator==(const Value& other) const;
    bool operator!=(const Value& other) const { return !(*this == other); }

private:
    // An array of no cells yet; throws unless rows * columns is count, not 0.
    static Value block(std::size_t rows, std::size_t columns, std::size_t count);

    Shape shape_ = Shape::missing;
    bool null_result_ = false;
    CellValue scalar_;
    std::size_t rows_ = 0;
    std::size_t columns_ = 0;
    std::vector<CellValue> cells_;
    std::vector<double> numbers_;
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

}  // namespace xlhost

#endif
