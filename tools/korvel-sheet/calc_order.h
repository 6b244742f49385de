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

}  // namespace korvel_sheet

#endif
