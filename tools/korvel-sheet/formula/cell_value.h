#ifndef KORVEL_SHEET_CELL_VALUE_H
#define KORVEL_SHEET_CELL_VALUE_H

// What one worksheet cell holds once it has been read or calculated, and
// what a formula hands to a worksheet function for one argument: the
// emulator's own values, so that a call crosses to the add-in as it is.

#include <string>

#include "host/cell_value.h"
#include "host/value.h"

namespace korvel_sheet {

using xlhost::CellValue;
using xlhost::error_codes;
using xlhost::ErrorCode;

// The text Excel shows for an error code ("#NAME?").
inline std::string error_text(ErrorCode code) { return xlhost::error_name(code); }

// The value as a CSV field shows it: numbers in Excel's General format,
// booleans as TRUE / FALSE, errors as Excel's error texts.
std::string display_text(const CellValue& v);

// One argument of a worksheet call: omitted, one value, or a block of cells
// (rows x columns, row-major) as a range passes them. A block of numbers
// alone holds them as numbers: a range of data then costs 8 bytes a cell,
// not a whole CellValue.
using ArgValue = xlhost::Value;

// What a cell shows for a function's result: the top-left cell of an array,
// empty for an omitted value, #NUM! for a null result, and #VALUE! for an
// error code a worksheet has no name for.
CellValue shown_value(const xlhost::Value& v);

}  // namespace korvel_sheet

#endif
