#ifndef KORVEL_SHEET_WORKBOOK_H
#define KORVEL_SHEET_WORKBOOK_H

// A workbook read from CSV: line r, field c is the cell in row r, column c.
// A field that begins with "=" is a formula; any other is a value (see
// read_value_field); an empty field is an empty cell.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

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

// "B2: message".
std::string format_diagnostic(const Diagnostic& d);

struct Cell {
    std::string source;         // the field as read
    std::optional<Expr> formula;  // set for a formula cell that parsed
    CellValue value;            // the constant, or the formula's latest result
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
    // Builds the cells from CSV records; formulas that do not parse are
    // reported in `syntax_errors` and left without a formula. With
    // decimal_comma, value fields such as 1,5 are numbers too.
    explicit Workbook(const std::vector<CsvRow>& rows, bool decimal_comma = false);

    const std::vector<Diagnostic>& syntax_errors() const { return syntax_errors_; }
    // The formula cells in row-major order.
    const std::vector<CellAddress>& formula_cells() const { return formula_cells_; }

    // The cell at an address, or null outside the cells the CSV defined.
    const Cell* cell(const CellAddress& a) const;
    Cell* cell(const CellAddress& a);
    // The value at an address; outside the grid a cell is empty.
    CellValue value(const CellAddress& a) const;

    // The grid as CSV records: formulas replaced by their values, every other
    // field exactly as it was read.
    std::vector<CsvRow> evaluated_rows() const;

private:
    std::vector<std::vector<Cell>> rows_;
    std::vector<CellAddress> formula_cells_;
    std::vector<Diagnostic> syntax_errors_;
};

}  // namespace korvel_sheet

#endif
