/*
 * Converts between 0-based cell addresses and the A1 texts users write. The texts carry no sheet:
 * cell_name and range_name leave it out, and parse_cell_name returns sheet 0, so a caller has to
 * keep track of it.
 */
#include "tools/korvel-sheet/formula/cell_address.h"

#include <algorithm>

namespace korvel_sheet {

// Letters have no zero digit, hence the - 1 in each step: column 27 starts as c = 28 and gives B,
// then c = 1 puts A in front, so AB.
std::string column_name(int column) {
    std::string name;
    for (int c = column + 1; c > 0; c = (c - 1) / 26) name.insert(name.begin(), char('A' + (c - 1) % 26));
    return name;
}

std::string cell_name(const CellAddress& a) { return column_name(a.column) + std::to_string(a.row + 1); }

namespace {
bool is_letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool is_digit(char c) { return c >= '0' && c <= '9'; }
}  // namespace

std::optional<CellAddress> parse_cell_name(std::string_view text) {
    size_t i = 0;
    if (i < text.size() && text[i] == '$') ++i;
    long column = 0;
    size_t letters = 0;
    // Takes up to four letters, so that a fourth is noticed and refused below while column stays
    // small.
    for (; i < text.size() && is_letter(text[i]) && letters < 4; ++i, ++letters)
        column = column * 26 + ((text[i] | 0x20) - 'a' + 1);
    if (letters == 0 || letters > 3) return std::nullopt;
    if (i < text.size() && text[i] == '$') ++i;
    if (i >= text.size() || !is_digit(text[i]) || text[i] == '0') return std::nullopt;
    long row = 0;
    for (; i < text.size() && is_digit(text[i]); ++i) {
        row = row * 10 + (text[i] - '0');
        // Tested at each digit, so a long run of digits returns before row can overflow.
        if (row > max_rows) return std::nullopt;
    }
    if (i != text.size() || column > max_columns) return std::nullopt;
    return CellAddress{int(row - 1), int(column - 1)};
}

CellRange make_range(const CellAddress& a, const CellAddress& b) {
    return CellRange{{std::min(a.row, b.row), std::min(a.column, b.column), a.sheet},
                     {std::max(a.row, b.row), std::max(a.column, b.column), a.sheet}};
}

std::string range_name(const CellRange& r) { return cell_name(r.first) + ":" + cell_name(r.last); }

}  // namespace korvel_sheet
