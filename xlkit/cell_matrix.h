#ifndef KORVEL_XLKIT_CELL_MATRIX_H
#define KORVEL_XLKIT_CELL_MATRIX_H

#include <cstddef>
#include <string>
#include <variant>
#include <vector>

namespace KORVEL::xlkit {

// An Excel error value in a cell, e.g. CellError{15} for #VALUE!.
struct CellError {
    int code;
    bool operator==(const CellError& other) const { return code == other.code; }
};

// One cell: empty, a number, a boolean, a narrow text or an error.
using CellValue = std::variant<std::monostate, double, bool, std::string, CellError>;

// A block of cells that a worksheet function returns as one Excel array
// (matrix_result), row-major. Every cell starts empty.
class CellMatrix {
public:
    CellMatrix(std::size_t rows, std::size_t columns);

    std::size_t rows() const { return rows_; }
    std::size_t columns() const { return columns_; }

    // The cell at 0-based row and column; throws std::out_of_range outside.
    CellValue& operator()(std::size_t row, std::size_t column);
    const CellValue& operator()(std::size_t row, std::size_t column) const;

private:
    std::size_t rows_;
    std::size_t columns_;
    std::vector<CellValue> cells_;
};

}  // namespace KORVEL::xlkit

#endif
