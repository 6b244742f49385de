/*
 * Keeps a block of cells in one row-major vector and checks each access against its bounds.
 */
#include "xlkit/cell_matrix.h"

#include <stdexcept>

namespace KORVEL::xlkit {

CellMatrix::CellMatrix(std::size_t rows, std::size_t columns)
    : rows_(rows), columns_(columns), cells_(rows * columns) {}

CellValue& CellMatrix::operator()(std::size_t row, std::size_t column) {
    if (row >= rows_ || column >= columns_) throw std::out_of_range("cell outside the matrix");
    // With 3 columns, row 1, column 2 is index 1 * 3 + 2 = 5.
    return cells_[row * columns_ + column];
}

const CellValue& CellMatrix::operator()(std::size_t row, std::size_t column) const {
    if (row >= rows_ || column >= columns_) throw std::out_of_range("cell outside the matrix");
    return cells_[row * columns_ + column];
}

}  // namespace KORVEL::xlkit
