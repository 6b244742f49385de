#ifndef KORVEL_SHEET_CELL_ADDRESS_H
#define KORVEL_SHEET_CELL_ADDRESS_H

// Cell addresses in A1 notation. Rows and columns are 0-based inside,
// 1-based and lettered in the texts users write.

#include <optional>
#include <string>
#include <string_view>

namespace korvel_sheet {

// Excel's sheet size: columns A to XFD, rows 1 to 1048576.
inline constexpr int max_columns = 16384;
inline constexpr int max_rows = 1048576;

// A cell of a workbook: its row and column on the sheet with index `sheet`
// (0 for the first sheet, and for every cell of a CSV workbook).
struct CellAddress {
    int row = 0;
    int column = 0;
    int sheet = 0;
};

inline bool operator==(const CellAddress& a, const CellAddress& b) {
    return a.row == b.row && a.column == b.column && a.sheet == b.sheet;
}
// Sheet by sheet, then row-major.
inline bool operator<(const CellAddress& a, const CellAddress& b) {
    if (a.sheet != b.sheet) return a.sheet < b.sheet;
    return a.row != b.row ? a.row < b.row : a.column < b.column;
}

// "A", ..., "Z", "AA", ... for a 0-based column.
std::string column_name(int column);
// "B2" for row 1, column 1, whatever its sheet.
std::string cell_name(const CellAddress& a);

// Reads a whole text as one cell reference such as B2 or $B$2 (any letter case);
// nothing when it is not one or lies outside the sheet.
std::optional<CellAddress> parse_cell_name(std::string_view text);

// A rectangle of cells on one sheet (that of `first`), corners included,
// first <= last in both directions.
struct CellRange {
    CellAddress first;
    CellAddress last;
    int rows() const { return last.row - first.row + 1; }
    int columns() const { return last.column - first.column + 1; }
    bool contains(const CellAddress& a) const {
        return a.sheet == first.sheet && a.row >= first.row && a.row <= last.row && a.column >= first.column &&
               a.column <= last.column;
    }
};

// The range spanned by two corners given in any order, on the sheet of `a`.
CellRange make_range(const CellAddress& a, const CellAddress& b);
// "A1:B3".
std::string range_name(const CellRange& r);

}  // namespace korvel_sheet

#endif
