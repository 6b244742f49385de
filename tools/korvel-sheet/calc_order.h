#ifndef KORVEL_SHEET_CALC_ORDER_H
#define KORVEL_SHEET_CALC_ORDER_H

// The order in which a workbook's formulas are calculated: each formula after
// every formula cell whose value it reads, directly or through a range;
// independent formulas in row-major order.

#include <vector>

#include "tools/korvel-sheet/workbook.h"

namespace korvel_sheet {

struct CalcOrder {
    std::vector<CellAddress> order;  // every formula cell, when there is no cycle
    // One diagnostic per circular chain found, naming its cells; when any is
    // present, `order` holds only the cells that could be ordered.
    std::vector<Diagnostic> cycles;
};

CalcOrder calc_order(const Workbook& book);

// The references and ranges whose values a formula reads: all it names,
// except what ROW and COLUMN look at only for its place.
std::vector<CellRange> read_ranges(const Expr& formula);

// For each formula cell (by index into book.formula_cells()), the formula
// cells it reads, in ascending order.
std::vector<std::vector<size_t>> formula_dependencies(const Workbook& book);

// The order of the formula cells marked in `included` (by index into
// book.formula_cells()), as calc_order orders them, each after the included
// cells it reads; the others are taken as calculated already.
CalcOrder calc_order_of(const Workbook& book, const std::vector<std::vector<size_t>>& dependencies,
                        const std::vector<bool>& included);

}  // namespace korvel_sheet

#endif
