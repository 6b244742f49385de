/*
 * Turns typed edits into changed cells and calculates just the formulas those changes reach. The
 * text of an edit is split into sheet, cell and source and checked against the book; the sources
 * are then put in, and only after that is the order of calculation worked out, since an edit can
 * change what a formula reads. The order starts from formulas that were edited or read an edited
 * cell, spreads to their readers through the dependency graph, and goes to the evaluator only when
 * it holds no cycle.
 */
#include "tools/korvel-sheet/run/recalc_after_edit.h"

#include <algorithm>
#include <stdexcept>

namespace korvel_sheet {

namespace {

// Whether a range holds one of the cells of a sorted list: a range smaller
// than the list is looked up cell by cell, a larger one tested against each
// listed cell, so that neither costs more than the smaller of the two.
bool holds_any(const CellRange& r, const std::vector<CellAddress>& sorted) {
    // The cast comes before the multiplication, so a large range cannot wrap round to a small
    // count. With one edited cell, A10:A50 counts 41 > 1, so the one cell is tested against the
    // range.
    if (static_cast<unsigned long long>(r.rows()) * r.columns() <= sorted.size()) {
        for (int row = r.first.row; row <= r.last.row; ++row)
            for (int column = r.first.column; column <= r.last.column; ++column)
                if (std::binary_search(sorted.begin(), sorted.end(), CellAddress{row, column, r.first.sheet}))
                    return true;
        return false;
    }
    return std::any_of(sorted.begin(), sorted.end(), [&](const CellAddress& a) { return r.contains(a); });
}

// The sheet name that starts `text`, up to its '!', and where the cell name
// begins; no name (and 0) when the text names no sheet.
std::pair<std::string, size_t> sheet_part(const std::string& text) {
    // 'It''s'!A1 gives the name It's and 8, the index of the A: the doubled quote adds one quote
    // and skips its twin.
    if (!text.empty() && text[0] == '\'') {
        std::string name;
        for (size_t i = 1; i < text.size(); ++i) {
            if (text[i] != '\'') {
                name += text[i];
            } else if (i + 1 < text.size() && text[i + 1] == '\'') {
                name += '\'';
                ++i;
            } else if (i + 1 < text.size() && text[i + 1] == '!') {
                return {name, i + 2};
            } else {
                break;
            }
        }
        throw std::invalid_argument("a quoted sheet name needs its closing quote and a '!'");
    }
    const size_t bang = text.find('!');
    // A '!' after the first '=' belongs to the value: in A1=Data!B2 it stands at 7 and the '=' at
    // 2, so no sheet is named. Without an '=' find gives npos, the sheet is still split off, and
    // the caller reports the missing '='.
    if (bang == std::string::npos || bang > text.find('=')) return {std::string(), 0};
    return {text.substr(0, bang), bang + 1};
}

}  // namespace

CellEdit read_cell_edit(const Workbook& book, const std::string& text) {
    const auto [sheet_name, cell_begin] = sheet_part(text);
    // Searching from the cell name on keeps an '=' inside a quoted sheet name, as in 'a=b'!A1=3,
    // from ending the cell.
    const size_t equals = text.find('=', cell_begin);
    if (equals == std::string::npos) throw std::invalid_argument("write it as CELL=VALUE, such as A12=3.5");
    std::optional<CellAddress> at = parse_cell_name(text.substr(cell_begin, equals - cell_begin));
    if (!at) throw std::invalid_argument("'" + text.substr(cell_begin, equals - cell_begin) + "' is not a cell");
    // The offset is tested, not the name: !A1=3 has an empty name but offset 1, and is looked up
    // like any other.
    if (cell_begin > 0) {
        const std::optional<int> sheet = book.find_sheet(sheet_name);
        if (!sheet) throw std::invalid_argument("no sheet named " + sheet_name);
        at->sheet = *sheet;
    }
    CellEdit edit{*at, text.substr(equals + 1)};
    // The result is dropped; the call is there to throw on a formula that is refused, before
    // anything is changed.
    if (!edit.source.empty() && edit.source[0] == '=') book.formula_for(edit.source, edit.cell);
    return edit;
}

CalcOrder recalc_order(const Workbook& book, const std::vector<CellAddress>& edited) {
    const std::vector<CellAddress>& cells = book.formula_cells();
    std::vector<CellAddress> sorted(edited);
    std::sort(sorted.begin(), sorted.end());
    sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());

    // Runs parallel to formula_cells(): included[i] speaks for cells[i]. An edited cell that holds
    // no formula has no entry, but its readers are still found through their ranges.
    std::vector<bool> included(cells.size(), false);
    for (size_t i = 0; i < cells.size(); ++i) {
        bool reached = std::binary_search(sorted.begin(), sorted.end(), cells[i]);
        for (const CellRange& r : read_ranges(book.formula(cells[i]).root())) reached = reached || holds_any(r, sorted);
        included[i] = reached;
    }
    // Then whatever reads a cell calculated, once each.
    const DependencyGraph graph(book);
    mark_readers(graph, included);
    return calc_order_of(book, graph, included);
}

CalcOrder recalculate_after_edits(Workbook& book, Evaluator& evaluator, const std::vector<CellEdit>& edits) {
    // All edits are checked before the first is applied, so a throw here leaves the book as it
    // was.
    for (const CellEdit& e : edits) {
        const CellAddress& a = e.cell;
        if (a.sheet < 0 || a.sheet >= book.sheet_count() || a.row < 0 || a.row >= max_rows || a.column < 0 ||
            a.column >= max_columns)
            throw std::invalid_argument(cell_name(a) + " on sheet " + std::to_string(a.sheet) + ": no such cell");
        if (!e.source.empty() && e.source[0] == '=') book.formula_for(e.source, e.cell);
    }
    std::vector<CellAddress> edited;
    for (const CellEdit& e : edits) {
        book.edit(e.cell, e.source);
        edited.push_back(e.cell);
    }
    CalcOrder order = recalc_order(book, edited);
    // On a cycle the edits stay in the book although nothing is calculated; the caller must look
    // at cycles before using the values.
    if (order.cycles.empty()) evaluator.calculate(order.order);
    return order;
}

}  // namespace korvel_sheet
