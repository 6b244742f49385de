#ifndef KORVEL_SHEET_DECIMAL_NUMBER_H
#define KORVEL_SHEET_DECIMAL_NUMBER_H

// The one grammar of a decimal number, shared by the values a workbook holds
// and the numbers written in its formulas: digits, an optional point and
// more digits (at least one digit in all), then an optional exponent: e or
// E, an optional sign and digits. A sign in front is not part of it: a value
// reads its own, and in a formula it is a negation.

#include <cstddef>
#include <optional>
#include <string_view>

namespace korvel_sheet {

// Where the number that starts at `at` in the text ends, and what it lacks.
struct DecimalScan {
    std::size_t mantissa_digits = 0;           // none: there is no number at `at`
    std::optional<std::size_t> point;          // where its point (or decimal comma) stands
    std::optional<std::size_t> bare_exponent;  // where an e stands that no digit follows
    std::size_t end = 0;                       // one past its last character
    bool complete() const { return mantissa_digits > 0 && !bare_exponent; }
};

// Scans as far as the grammar goes; with decimal_comma a comma may stand for
// the point.
DecimalScan scan_decimal(std::string_view text, std::size_t at, bool decimal_comma = false);

// The double a number of the grammar, with "." as its point, stands for;
// nothing when it is beyond a double's range.
std::optional<double> decimal_value(std::string_view number);

}  // namespace korvel_sheet

#endif
