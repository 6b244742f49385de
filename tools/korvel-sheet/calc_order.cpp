#include "tools/korvel-sheet/calc_order.h"

#include <algorithm>
#include <functional>
#include <map>
#include <queue>

#include "tools/korvel-sheet/builtin_functions.h"

namespace korvel_sheet {

namespace {

void collect_read_ranges(const Expr& e, std::vector<CellRange>& ranges) {
    if (e.kind == Expr::Kind::reference || e.kind == Expr::Kind::range) ranges.push_back(e.range);
    if (e.kind == Expr::Kind::call) {
        const BuiltinFunction* f = find_builtin(e.text);
        if (f && f->reads_places_only) return;
    }
    for (const Expr& a : e.args) collect_read_ranges(a, ranges);
}

// Follows dependencies among the unordered cells from `start` until a cell
// repeats, and returns that loop. Every unordered cell reads another unordered
// cell, so the walk never stops short.
std::vector<size_t> find_loop(size_t start, const std::vector<std::vector<size_t>>& deps,
                              const std::vector<bool>& ordered) {
    std::vector<size_t> path;
    std::vector<int> seen_at(deps.size(), -1);
    size_t at = start;
    while (seen_at[at] < 0) {
        seen_at[at] = int(path.size());
        path.push_back(at);
        for (size_t d : deps[at])
            if (!ordered[d]) {
                at = d;
                break;
            }
    }
    return std::vector<size_t>(path.begin() + seen_at[at], path.end());
}

}  // namespace

std::vector<CellRange> read_ranges(const Expr& formula) {
    std::vector<CellRange> ranges;
    collect_read_ranges(formula, ranges);
    return ranges;
}

std::vector<std::vector<size_t>> formula_dependencies(const Workbook& book) {
    const auto& cells = book.formula_cells();
    std::map<CellAddress, size_t> index_of;
    for (size_t j = 0; j < cells.size(); ++j) index_of.emplace(cells[j], j);
    std::vector<std::vector<size_t>> deps(cells.size());
    for (size_t i = 0; i < cells.size(); ++i) {
        const std::vector<CellRange> ranges = read_ranges(*book.cell(cells[i])->formula);
        std::vector<size_t>& read = deps[i];
        for (const CellRange& r : ranges) {
            // A range smaller than the set of formula cells is looked up cell
            // by cell; a larger one, up to A1:XFD1048576, by scanning the
            // formula cells, so neither costs more than the smaller of the two.
            if (static_cast<unsigned long long>(r.rows()) * r.columns() <= cells.size()) {
                for (int row = r.first.row; row <= r.last.row; ++row)
                    for (int column = r.first.column; column <= r.last.column; ++column) {
                        auto found = index_of.find(CellAddress{row, column, r.first.sheet});
                        if (found != index_of.end()) read.push_back(found->second);
                    }
            } else {
                for (size_t j = 0; j < cells.size(); ++j)
                    if (r.contains(cells[j])) read.push_back(j);
            }
        }
        std::sort(read.begin(), read.end());
        read.erase(std::unique(read.begin(), read.end()), read.end());
    }
    return deps;
}

CalcOrder calc_order(const Workbook& book) {
    return calc_order_of(book, formula_dependencies(book), std::vector<bool>(book.formula_cells().size(), true));
}

CalcOrder calc_order_of(const Workbook& book, const std::vector<std::vector<size_t>>& deps,
                        const std::vector<bool>& included) {
    const auto& cells = book.formula_cells();
    std::vector<size_t> waiting_on(cells.size(), 0);
    std::vector<std::vector<size_t>> readers(cells.size());
    for (size_t i = 0; i < cells.size(); ++i) {
        if (!included[i]) continue;
        for (size_t d : deps[i])
            if (included[d]) {
                ++waiting_on[i];
                readers[d].push_back(i);
            }
    }
    // Kahn's algorithm; the smallest index first keeps row-major order among equals.
    std::priority_queue<size_t, std::vector<size_t>, std::greater<size_t>> ready;
    for (size_t i = 0; i < cells.size(); ++i)
        if (included[i] && waiting_on[i] == 0) ready.push(i);
    CalcOrder result;
    // A cell left out counts as ordered, so that no loop is sought through it.
    std::vector<bool> ordered(cells.size());
    for (size_t i = 0; i < cells.size(); ++i) ordered[i] = !included[i];
    while (!ready.empty()) {
        size_t i = ready.top();
        ready.pop();
        ordered[i] = true;
        result.order.push_back(cells[i]);
        for (size_t r : readers[i])
            if (--waiting_on[r] == 0) ready.push(r);
    }
    // What is left reads a loop or lies on one. Report each loop once.
    std::vector<bool> reported(cells.size(), false);
    for (size_t i = 0; i < cells.size(); ++i) {
        if (ordered[i] || reported[i]) continue;
        std::vector<size_t> loop = find_loop(i, deps, ordered);
        if (std::any_of(loop.begin(), loop.end(), [&](size_t k) { return reported[k]; })) continue;
        std::rotate(loop.begin(), std::min_element(loop.begin(), loop.end()), loop.end());
        std::string chain;
        for (size_t k : loop) {
            reported[k] = true;
            chain += book.cell_label(cells[k]) + " -> ";
        }
        chain += book.cell_label(cells[loop.front()]);
        result.cycles.push_back({cells[loop.front()], "circular reference: " + chain});
    }
    return result;
}

}  // namespace korvel_sheet
