#ifndef KORVEL_SHEET_WORKBOOK_H
#define KORVEL_SHEET_WORKBOOK_H

// A workbook of one or more sheets. Read from CSV, it has one sheet: line r,
// field c is the cell in row r, column c. A field that begins with "=" is a
// formula; any other is a value (see read_value_field); an empty field is an
// empty cell. Read from a spreadsheet file, it has that file's sheets, cells
// and formulas.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tools/korvel-sheet/book_source.h"
#include "tools/korvel-sheet/cell_address.h"
#include "tools/korvel-sheet/cell_value.h"
#include "tools/korvel-sheet/csv.h"
#include "tools/korvel-sheet/formula.h"

namespace korvel_sheet {

// A problem that belongs to one cell.
struct Diagnostic {
    CellAddress cell;
    std::string message;
};

// "B2: message", for a workbook of one sheet.
std::string format_diagnostic(const Diagnostic& d);

// A grid holds one per cell of its span, empty ones included, so the
// formula's tree, many times the size of the rest, lives apart.
struct Cell {
    std::string source;                   // the field as read; a value cell's text as shown
    CellValue value;                      // the constant, or the formula's latest result
    std::unique_ptr<const Expr> formula;  // set for a formula cell that parsed
    bool is_formula = false;
};

// The number a value field stands for: an optionally signed decimal with an
// optional fraction and exponent, blanks allowed around it; nothing otherwise.
// With decimal_comma, a comma may stand for the decimal point (1,5).
std::optional<double> read_number(std::string_view field, bool decimal_comma = false);

// A value field as a spreadsheet program reads it back from CSV: a number,
// TRUE or FALSE, an error value written as Excel shows it (#N/A, #DIV/0!,
// ...), each in any case, or else a text.
CellValue read_value_field(const std::string& field, bool decimal_comma = false);

class Workbook {
public:
    // Builds the cells from CSV records, on one sheet of that name; formulas
    // that do not parse are reported in `syntax_errors` and left without a
    // formula. With decimal_comma, value fields such as 1,5 are numbers too.
    explicit Workbook(std::vector<CsvRow> rows, bool decimal_comma = false, std::string sheet_name = {});
    // Builds the sheets and cells a spreadsheet file held, likewise. Throws
    // BookError when the sheets' grids are larger than max_book_cells.
    explicit Workbook(const SourceBook& book);

    int sheet_count() const { return int(sheets_.size()); }
    const std::string& sheet_name(int sheet) const { return sheets_[size_t(sheet)].name; }
    // The index of the sheet with this name, in any letter case, as Excel matches them.
    std::optional<int> find_sheet(std::string_view name) const;
    // "B7", or "Plots!B7" in a workbook of several sheets.
    std::string cell_label(const CellAddress& a) const;
    // "B7: message", or "Plots!B7: message" in a workbook of several sheets.
    std::string describe(const Diagnostic& d) const;

    const std::vector<Diagnostic>& syntax_errors() const { return syntax_errors_; }
    // The formula cells in row-major order.
    const std::vector<CellAddress>& formula_cells() const { return formula_cells_; }

    // The cell at an address, or null outside the cells the CSV defined.
    const Cell* cell(const CellAddress& a) const;
    Cell* cell(const CellAddress& a);
    // The value at an address; outside the grid a cell is empty.
    CellValue value(const CellAddress& a) const;
    // Calls visit with the value of each cell of a range, row by row, until
    // it returns false; cells outside the grid are empty. A range read by
    // SUM is walked here, without a copy of each value.
    template <class Visit>
    void each_value(const CellRange& r, Visit&& visit) const;

    // The formula that `source` (which begins with "=") reads as in a cell
    // at `at`, its references pointed at their sheets. Throws
    // std::invalid_argument saying why when it does not parse or names a
    // sheet the workbook lacks; Excel would not take it.
    Expr formula_for(const std::string& source, const CellAddress& at) const;
    // Puts a new field into a cell, as a user types it: a formula when it
    // begins with "=", else a value read as the workbook's own fields are
    // (empty: the cell is cleared). The grid grows to hold the cell. A
    // formula's value is left for a calculation to set. Throws
    // std::invalid_argument, changing nothing, for a formula that
    // formula_for refuses or an address on no sheet.
    void edit(const CellAddress& at, const std::string& source);

    // A sheet's grid as CSV records: formulas replaced by their values, every
    // other field exactly as it was read. A sheet from a spreadsheet file
    // shows each row up to its last cell that holds something.
    std::vector<CsvRow> evaluated_rows(int sheet = 0) const;
    // The same records one at a time, so that a large grid is written out
    // without a second copy of it.
    void each_evaluated_row(int sheet, const std::function<void(const CsvRow&)>& visit) const;

private:
    struct Sheet {
        std::string name;
        std::vector<std::vector<Cell>> rows;
    };
    // Parses a formula cell's source, or reports it.
    void add_formula(Cell& cell, const CellAddress& at);
    // Points the formula's references at their sheets; false when one names
    // no sheet of the workbook (reported).
    bool resolve_sheets(Expr& formula, const CellAddress& at, const std::string& source);

    std::vector<Sheet> sheets_;
    bool decimal_comma_ = false;  // how the value fields were read
    std::vector<CellAddress> formula_cells_;
    std::vector<Diagnostic> syntax_errors_;
};

template <class Visit>
void Workbook::each_value(const CellRange& r, Visit&& visit) const {
    static const CellValue empty;
    if (r.first.sheet < 0 || size_t(r.first.sheet) >= sheets_.size()) return;
    const auto& rows = sheets_[size_t(r.first.sheet)].rows;
    for (int row = r.first.row; row <= r.last.row; ++row) {
        const Cell* cells = nullptr;
        int present = 0;  // the row's cells from r.first.column on
        if (size_t(row) < rows.size() && size_t(r.first.column) < rows[size_t(row)].size()) {
            cells = rows[size_t(row)].data() + r.first.column;
            present = int(rows[size_t(row)].size()) - r.first.column;
        }
        const int width = r.columns();
        for (int k = 0; k < width; ++k)
            if (!visit(k < present ? cells[k].value : empty)) return;
    }
}

}  // namespace korvel_sheet

#endif
