/*
 * Builds a grid of cells from CSV records or from a SourceBook, parses its formulas, and serves
 * lookups, edits and the evaluated rows. Both constructors pass formulas to add_formula, which
 * points references at sheet indices and then either lists the cell in formula_cells_ or records a
 * diagnostic. An edit goes through formula_for, which does the same work but throws instead of
 * recording. formula_cells_ must stay sorted by address, because edit finds its place there by
 * binary search.
 */
#include "tools/korvel-sheet/workbook.h"

#include <algorithm>
#include <stdexcept>

#include "tools/korvel-sheet/book_error.h"
#include "tools/korvel-sheet/decimal_number.h"
#include "tools/korvel-sheet/ignore_case.h"

namespace korvel_sheet {

std::string format_diagnostic(const Diagnostic& d) { return cell_name(d.cell) + ": " + d.message; }

// Trims blanks, takes the sign off, and has the rest scanned and converted. With decimal_comma, "
// -1,5 " becomes "-1,5" and start is 1; the point found at index 2 is index 1 of digits_text,
// which becomes "1.5", and the result is -1.5.
std::optional<double> read_number(std::string_view field, bool decimal_comma) {
    size_t b = field.find_first_not_of(' ');
    if (b == std::string_view::npos) return std::nullopt;
    field = field.substr(b, field.find_last_not_of(' ') - b + 1);
    size_t start = 0;
    bool negative = false;
    if (field[start] == '+' || field[start] == '-') negative = field[start++] == '-';
    const DecimalScan scan = scan_decimal(field, start, decimal_comma);
    // The scan must reach the end of the field, so that "12 apples" stays a text and is not read
    // as 12.
    if (!scan.complete() || scan.end != field.size()) return std::nullopt;
    std::string digits_text(field.substr(start));
    if (scan.point) digits_text[*scan.point - start] = '.';
    const std::optional<double> n = decimal_value(digits_text);
    if (!n) return std::nullopt;
    return negative ? -*n : *n;
}

CellValue read_value_field(const std::string& field, bool decimal_comma) {
    if (auto n = read_number(field, decimal_comma)) return CellValue::make_number(*n);
    if (equals_ignoring_case(field, "TRUE") || equals_ignoring_case(field, "FALSE"))
        return CellValue::make_boolean(equals_ignoring_case(field, "TRUE"));
    for (ErrorCode e : error_codes)
        if (equals_ignoring_case(field, error_text(e))) return CellValue::make_error(e);
    // The field goes in untrimmed: blanks are dropped only for reading a number.
    return CellValue::make_text(field);
}

Workbook::Workbook(std::vector<CsvRow> rows, bool decimal_comma, std::string sheet_name)
    : decimal_comma_(decimal_comma) {
    sheets_.resize(1);
    // The name is set before any formula is added, so that a formula can refer to its own sheet by
    // name.
    sheets_[0].name = std::move(sheet_name);
    auto& grid = sheets_[0].rows;
    grid.resize(rows.size());
    for (size_t r = 0; r < rows.size(); ++r) {
        grid[r].resize(rows[r].size());
        for (size_t c = 0; c < rows[r].size(); ++c) {
            Cell& cell = grid[r][c];
            cell.source = std::move(rows[r][c]);
            if (cell.source.empty()) continue;
            if (cell.source[0] != '=') {
                cell.value = read_value_field(cell.source, decimal_comma);
                continue;
            }
            cell.is_formula = true;
            // Only formulas are held to the sheet's bounds; a value beyond them keeps its place in
            // the grid. The refused formula stays marked is_formula but has no tree and is not in
            // formula_cells_.
            if (r >= size_t(max_rows) || c >= size_t(max_columns)) {
                syntax_errors_.push_back({{int(r), int(c)}, "the formula lies outside the sheet"});
                continue;
            }
            add_formula(cell, {int(r), int(c)});
        }
        // Each record goes once its cells are made: the records and the
        // grid are never both whole.
        CsvRow().swap(rows[r]);
    }
}

Workbook::Workbook(const SourceBook& book) {
    sheets_.resize(book.sheets.size());
    for (size_t s = 0; s < book.sheets.size(); ++s) {
        const SourceSheet& source = book.sheets[s];
        Sheet& sheet = sheets_[s];
        sheet.name = source.name;
        // Rows are stored up to their last cell, so the grid costs what the
        // cells span, not what the sheet could hold: bound that span.
        std::vector<int> widths;
        // Finds each row's width first. Cells at row 0, column 2 and row 3, column 0 give widths
        // 3, 0, 0, 1 and a span of 4, which is checked before the grid is allocated.
        for (const SourceCell& c : source.cells) {
            if (size_t(c.at.row) >= widths.size()) widths.resize(size_t(c.at.row) + 1, 0);
            widths[size_t(c.at.row)] = std::max(widths[size_t(c.at.row)], c.at.column + 1);
        }
        size_t span = 0;
        for (int w : widths) span += size_t(w);
        if (span > max_book_cells)
            throw BookError("sheet " + source.name + " spreads its cells over " + std::to_string(span) +
                            " places of its grid, more than the " + std::to_string(max_book_cells) +
                            " korvel-sheet lays out");
        sheet.rows.resize(widths.size());
        for (size_t r = 0; r < widths.size(); ++r) sheet.rows[r].resize(size_t(widths[r]));
        for (const SourceCell& c : source.cells) {
            Cell& cell = sheet.rows[size_t(c.at.row)][size_t(c.at.column)];
            // Starts afresh, so that when two source cells share an address the later one replaces
            // the earlier.
            cell = Cell{};
            cell.is_formula = c.is_formula;
            // A value cell needs its shown text here, because each_evaluated_row writes `source`
            // for cells that are not formulas.
            cell.source = c.is_formula ? c.formula : display_text(c.value);
            cell.value = c.value;
        }
    }
    // Formulas are parsed once every sheet exists, so that each can name any.
    for (size_t s = 0; s < sheets_.size(); ++s)
        for (size_t r = 0; r < sheets_[s].rows.size(); ++r)
            for (size_t c = 0; c < sheets_[s].rows[r].size(); ++c) {
                // Going by sheet, row and column appends to formula_cells_ in the order that
                // edit's search relies on.
                Cell& cell = sheets_[s].rows[r][c];
                if (cell.is_formula) add_formula(cell, {int(r), int(c), int(s)});
            }
}

// Does not pass a syntax error on to the caller: the cell gets an error value, keeps a null
// `formula` and stays out of formula_cells_, and the reason goes to syntax_errors_. An address is
// listed only once its tree is in place.
void Workbook::add_formula(Cell& cell, const CellAddress& at) {
    try {
        Expr formula = parse_formula(cell.source);
        if (!resolve_sheets(formula, at, cell.source)) {
            cell.value = CellValue::make_error(ErrorCode::ref);
            return;
        }
        cell.formula = std::make_unique<const Expr>(std::move(formula));
        formula_cells_.push_back(at);
    } catch (const FormulaSyntaxError& e) {
        syntax_errors_.push_back({at, std::string("syntax error in ") + cell.source + ": " + e.what()});
        cell.value = CellValue::make_error(ErrorCode::name);
    }
}

// A reference that names no sheet means the formula's own. The walk goes on after an unknown name,
// but only the first is reported, so a formula adds at most one diagnostic here.
bool Workbook::resolve_sheets(Expr& formula, const CellAddress& at, const std::string& source) {
    bool resolved = true;
    for_each_reference(formula, [&](Expr& e) {
        int sheet = at.sheet;
        if (!e.sheet.empty()) {
            auto found = find_sheet(e.sheet);
            if (!found) {
                if (resolved) syntax_errors_.push_back({at, "no sheet named " + e.sheet + " in " + source});
                resolved = false;
                return;
            }
            sheet = *found;
        }
        e.range.first.sheet = e.range.last.sheet = sheet;
    });
    return resolved;
}

// Leaves the workbook untouched, so edit can call it before changing anything.
Expr Workbook::formula_for(const std::string& source, const CellAddress& at) const {
    Expr formula;
    try {
        formula = parse_formula(source);
    } catch (const FormulaSyntaxError& e) {
        throw std::invalid_argument("syntax error in " + source + ": " + e.what());
    }
    for_each_reference(formula, [&](Expr& e) {
        int sheet = at.sheet;
        if (!e.sheet.empty()) {
            auto found = find_sheet(e.sheet);
            if (!found) throw std::invalid_argument("no sheet named " + e.sheet + " in " + source);
            sheet = *found;
        }
        e.range.first.sheet = e.range.last.sheet = sheet;
    });
    return formula;
}

void Workbook::edit(const CellAddress& at, const std::string& source) {
    if (at.sheet < 0 || size_t(at.sheet) >= sheets_.size() || at.row < 0 || at.row >= max_rows || at.column < 0 ||
        at.column >= max_columns)
        throw std::invalid_argument("no such cell");
    // The new cell is built aside first; a formula that is refused throws here, while the grid and
    // formula_cells_ are still as they were.
    Cell edited;
    edited.source = source;
    if (!source.empty() && source[0] == '=') {
        edited.is_formula = true;
        edited.formula = std::make_unique<const Expr>(formula_for(source, at));
    } else if (!source.empty()) {
        edited.value = read_value_field(source, decimal_comma_);
    }
    auto& rows = sheets_[size_t(at.sheet)].rows;
    if (size_t(at.row) >= rows.size()) rows.resize(size_t(at.row) + 1);
    auto& row = rows[size_t(at.row)];
    // Growing a row can move its cells, so a pointer got earlier from cell() may no longer hold.
    // `row` itself is taken after `rows` has grown for the same reason.
    if (size_t(at.column) >= row.size()) row.resize(size_t(at.column) + 1);
    Cell& cell = row[size_t(at.column)];
    // formula_cells_ stays in row-major order, sheet by sheet.
    const auto place = std::lower_bound(formula_cells_.begin(), formula_cells_.end(), at);
    // With B2 and D4 listed, an edit of C3 finds D4, which is not C3, so a formula is inserted
    // before it. Replacing a formula by a formula, or a value by a value, leaves the list alone.
    const bool listed = place != formula_cells_.end() && *place == at;
    if (edited.formula && !listed) formula_cells_.insert(place, at);
    if (!edited.formula && listed) formula_cells_.erase(place);
    cell = std::move(edited);
}

// When names differ only in letter case, the first sheet wins.
std::optional<int> Workbook::find_sheet(std::string_view name) const {
    for (size_t s = 0; s < sheets_.size(); ++s)
        if (equals_ignoring_case(sheets_[s].name, name)) return int(s);
    return std::nullopt;
}

std::string Workbook::cell_label(const CellAddress& a) const {
    if (sheets_.size() < 2 || a.sheet < 0 || size_t(a.sheet) >= sheets_.size()) return cell_name(a);
    return sheets_[size_t(a.sheet)].name + "!" + cell_name(a);
}

std::string Workbook::describe(const Diagnostic& d) const { return cell_label(d.cell) + ": " + d.message; }

// Rows differ in length, so the column is checked against its own row; null covers gaps as well as
// addresses outside the sheet.
const Cell* Workbook::cell(const CellAddress& a) const {
    if (a.sheet < 0 || size_t(a.sheet) >= sheets_.size()) return nullptr;
    const auto& rows = sheets_[size_t(a.sheet)].rows;
    if (a.row < 0 || size_t(a.row) >= rows.size()) return nullptr;
    const auto& row = rows[size_t(a.row)];
    if (a.column < 0 || size_t(a.column) >= row.size()) return nullptr;
    return &row[size_t(a.column)];
}

// Casting const away is sound because this overload is called only on a Workbook that is not
// const.
Cell* Workbook::cell(const CellAddress& a) { return const_cast<Cell*>(static_cast<const Workbook*>(this)->cell(a)); }

CellValue Workbook::value(const CellAddress& a) const {
    const Cell* c = cell(a);
    return c ? c->value : CellValue{};
}

std::vector<CsvRow> Workbook::evaluated_rows(int sheet) const {
    std::vector<CsvRow> out;
    each_evaluated_row(sheet, [&](const CsvRow& row) { out.push_back(row); });
    return out;
}

// `sheet` must be a valid index; it is not checked here. One record is reused for all rows, so a
// visitor that keeps a row must copy it, as evaluated_rows does.
void Workbook::each_evaluated_row(int sheet, const std::function<void(const CsvRow&)>& visit) const {
    CsvRow record;
    for (const std::vector<Cell>& row : sheets_[size_t(sheet)].rows) {
        record.clear();
        // Writing `source` keeps a CSV field such as 1.50 as it was typed, not as its number would
        // be shown.
        for (const Cell& c : row) record.push_back(c.is_formula ? display_text(c.value) : c.source);
        visit(record);
    }
}

}  // namespace korvel_sheet
