#ifndef KORVEL_SHEET_CALC_ORDER_H
#define KORVEL_SHEET_CALC_ORDER_H

// The order in which a workbook's formulas are calculated: each formula after
// every formula cell whose value it reads, directly or through a range;
// independent formulas in row-major order.

#include <cstdint>
#include <vector>

#include "tools/korvel-sheet/book/workbook.h"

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

// Which formula cells read which, with ranges kept whole. A running sum
// =SUM(B$1:Bn) filled down reads n(n+1)/2 cells in all; listing them would
// cost that much. Instead the formula cells of each column are kept in row
// order under a tree of intervals, and a range reads the few intervals that
// make up the formula cells inside it: O((cells + ranges) log cells) to build,
// to order and to search for loops.
class DependencyGraph {
public:
    explicit DependencyGraph(const Workbook& book);

    // The formula cells, by index into book.formula_cells().
    size_t cell_count() const { return cells_; }
    // All the nodes: the formula cells first, then the intervals.
    size_t node_count() const { return reads_start_.size() - 1; }
    // What a node reads: for a cell, the cells and intervals its ranges
    // cover; for an interval, its two halves.
    const std::uint32_t* reads_begin(size_t node) const { return reads_.data() + reads_start_[node]; }
    const std::uint32_t* reads_end(size_t node) const { return reads_.data() + reads_start_[node + 1]; }
    // The nodes that read a node.
    const std::uint32_t* readers_begin(size_t node) const { return readers_.data() + readers_start_[node]; }
    const std::uint32_t* readers_end(size_t node) const { return readers_.data() + readers_start_[node + 1]; }

private:
    size_t cells_ = 0;
    std::vector<std::uint32_t> reads_start_;  // node i reads reads_[reads_start_[i] .. reads_start_[i + 1])
    std::vector<std::uint32_t> reads_;
    std::vector<std::uint32_t> readers_start_;
    std::vector<std::uint32_t> readers_;
};

// The order of the formula cells marked in `included` (by index into
// book.formula_cells()), as calc_order orders them, each after the included
// cells it reads; the others are taken as calculated already.
CalcOrder calc_order_of(const Workbook& book, const DependencyGraph& graph, const std::vector<bool>& included);

// Marks, besides the marked formula cells, every formula cell that reads
// one of them, directly or through others.
void mark_readers(const DependencyGraph& graph, std::vector<bool>& marked);

}  // namespace korvel_sheet

#endif
