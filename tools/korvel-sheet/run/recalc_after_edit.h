#ifndef KORVEL_SHEET_RECALC_AFTER_EDIT_H
#define KORVEL_SHEET_RECALC_AFTER_EDIT_H

// Excel's recalculation after an edit: the edited cells, then the formulas
// that read them, directly or through a range, and theirs in turn, in
// dependency order, and nothing else. A plot's handle chain is no exception:
// B3 = PlotVec(B2, A10:A50) reads B2 and A10:A50, so editing A12 calculates
// B3 and what reads B3, not B2.

#include <string>
#include <vector>

#include "tools/korvel-sheet/run/calc_order.h"
#include "tools/korvel-sheet/run/evaluator.h"

namespace korvel_sheet {

// A cell given a new field, as a user types it: a formula when it begins
// with "=", else a number, TRUE or FALSE, an error value or a text.
struct CellEdit {
    CellAddress cell;
    std::string source;
};

// Reads "CELL=FIELD", CELL as B7, Sheet!B7 or 'My data'!B7 (a quote inside
// a quoted name doubled), a cell of the book's first sheet when no sheet is
// named. Throws std::invalid_argument saying what is wrong, a formula
// Excel would not take included.
CellEdit read_cell_edit(const Workbook& book, const std::string& text);

// The formula cells a recalculation after edits of these cells calculates,
// in the order it does: each edited formula, and every formula that reads an
// edited cell or a cell so calculated, each after those of them it reads.
// `cycles` names the circular chains among them (then `order` is partial).
// Costs what the book's formulas and their references span, not more.
CalcOrder recalc_order(const Workbook& book, const std::vector<CellAddress>& edited);

// Puts the edits into the book, in order, then calculates what recalc_order
// names and lets the host settle, as after a full calculation. Returns
// what it calculated; when the edits make a circular chain, nothing is
// calculated and the chain is in `cycles`. Throws std::invalid_argument,
// changing nothing, when an edit is one the book refuses.
CalcOrder recalculate_after_edits(Workbook& book, Evaluator& evaluator, const std::vector<CellEdit>& edits);

}  // namespace korvel_sheet

#endif
