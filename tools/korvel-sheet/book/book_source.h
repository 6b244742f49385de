#ifndef KORVEL_SHEET_BOOK_SOURCE_H
#define KORVEL_SHEET_BOOK_SOURCE_H

// What a spreadsheet file holds once its reader is done: per sheet, the cells
// that are not empty, each a value or a formula in Excel's A1 syntax.

#include <cstddef>
#include <string>
#include <vector>

#include "tools/korvel-sheet/formula/cell_address.h"
#include "tools/korvel-sheet/formula/cell_value.h"

namespace korvel_sheet {

struct SourceCell {
    CellAddress at;
    bool is_formula = false;
    std::string formula;  // with its leading "=", in the runner's syntax
    CellValue value;      // the constant of a value cell
};

struct SourceSheet {
    std::string name;
    std::vector<SourceCell> cells;  // in no particular order, one per address
};

struct SourceBook {
    std::vector<SourceSheet> sheets;
    // What the file held that a calculation does not use, said once each
    // ("styles", "charts"), for -v.
    std::vector<std::string> ignored;
};

// Bounds on untrusted files. The ids of sheets have a thousand distinct
// tails (see host_bridge.h), so no more sheets than that.
inline constexpr size_t max_sheets = 1000;
// Cells that hold something, over all sheets; and the places of one sheet's
// grid that its rows span up to their last cell.
inline constexpr size_t max_book_cells = size_t(1) << 20;
// The text of all cells together, formulas included: what a small file can
// make the runner hold, since one text may stand for many cells (a shared
// string, a repeated cell, a shared formula, a run of repeated spaces). Each
// cell's copy counts, as each is kept.
inline constexpr size_t max_book_text_bytes = size_t(128) << 20;

// Notes `what` among the ignored parts, once.
void note_ignored(SourceBook& book, const std::string& what);

}  // namespace korvel_sheet

#endif
