#ifndef KORVEL_SHEET_VALUE_RULES_H
#define KORVEL_SHEET_VALUE_RULES_H

// Excel's rules for values in formulas: how a value becomes a number, a text
// or a truth value, how the operators combine two values, and how values
// compare. An error value given to any of them comes back as the result.

#include "tools/korvel-sheet/formula/cell_value.h"
#include "tools/korvel-sheet/formula/formula.h"

namespace korvel_sheet {

// A number as a cell value: #NUM! when it is infinite or not a number.
CellValue checked_number(double x);

// The value as a number: empty is 0, TRUE 1, a text that reads as a number
// that number, any other text #VALUE!.
CellValue to_number(const CellValue& v);
// The value as a text: numbers in the General format, TRUE / FALSE, empty "".
CellValue to_text(const CellValue& v);
// The value as TRUE or FALSE: a number is TRUE unless 0, the texts "TRUE"
// and "FALSE" in any case, empty FALSE; any other text #VALUE!.
CellValue to_boolean(const CellValue& v);

// -v, and v followed by `count` per-cent signs.
CellValue negate(const CellValue& v);
CellValue percent(const CellValue& v, int count);

// a op b: arithmetic on numbers (#DIV/0! for a division by zero, #NUM! for
// 0^0 or a root of a negative number), & on texts, comparisons as compare().
CellValue apply_operator(Operator op, const CellValue& a, const CellValue& b);

// Orders two values that are not errors as Excel's comparisons do: numbers
// before texts before truth values, texts in any letter case alike, an empty
// cell as 0, "" or FALSE to match the other side. Negative, 0 or positive.
int compare(const CellValue& a, const CellValue& b);

}  // namespace korvel_sheet

#endif
