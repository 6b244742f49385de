#ifndef KORVEL_SHEET_VALUE_FIELD_H
#define KORVEL_SHEET_VALUE_FIELD_H

// A field of text as a spreadsheet program reads it back as a value: the
// rule a CSV field, a text turned into a number and the readers share.

#include <optional>
#include <string>
#include <string_view>

#include "tools/korvel-sheet/formula/cell_value.h"

namespace korvel_sheet {

// The number a value field stands for: an optionally signed decimal with an
// optional fraction and exponent, blanks allowed around it; nothing otherwise.
// With decimal_comma, a comma may stand for the decimal point (1,5).
std::optional<double> read_number(std::string_view field, bool decimal_comma = false);

// A value field as a spreadsheet program reads it back from CSV: a number,
// TRUE or FALSE, an error value written as Excel shows it (#N/A, #DIV/0!,
// ...), each in any case, or else a text.
CellValue read_value_field(const std::string& field, bool decimal_comma = false);

}  // namespace korvel_sheet

#endif
