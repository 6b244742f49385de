#ifndef KORVEL_SHEET_NUMBER_FORMAT_H
#define KORVEL_SHEET_NUMBER_FORMAT_H

// Numbers as Excel writes them in text: its General format, its rounding,
// and the number formats of TEXT that plotting workbooks use.

#include <optional>
#include <string>
#include <string_view>

namespace korvel_sheet {

// Excel's General format: at most 15 significant digits, trailing zeros
// dropped, scientific with an upper-case E (1E+20, 1.5E-07) for very large
// and very small magnitudes; -0 shows as 0. 1/3 gives 0.333333333333333.
std::string general_text(double x);

// x rounded to `digits` decimals (negative: to tens, hundreds, ...), halves
// away from zero, on x's 15 significant digits as Excel does: 2.675 rounds to
// 2.68 although its binary value lies below 2.675.
double round_decimal(double x, int digits);

// x in a number format such as "0", "0.00", "0.00E+00", "0%" or "General";
// nothing for a format this runner does not know.
std::optional<std::string> format_number(double x, std::string_view format);

}  // namespace korvel_sheet

#endif
