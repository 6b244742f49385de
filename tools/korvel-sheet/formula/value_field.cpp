/*
 * Reads a field of text as a value by trying a number first, then the truth values, then the error
 * values, and keeping it as text when none fits; the number reading can also be used alone.
 */
#include "tools/korvel-sheet/formula/value_field.h"

#include "tools/korvel-sheet/formula/decimal_number.h"
#include "tools/korvel-sheet/formula/ignore_case.h"

namespace korvel_sheet {

std::optional<double> read_number(std::string_view field, bool decimal_comma) {
    size_t b = field.find_first_not_of(' ');
    if (b == std::string_view::npos) return std::nullopt;
    field = field.substr(b, field.find_last_not_of(' ') - b + 1);
    size_t start = 0;
    bool negative = false;
    if (field[start] == '+' || field[start] == '-') negative = field[start++] == '-';
    const DecimalScan scan = scan_decimal(field, start, decimal_comma);
    if (!scan.complete() || scan.end != field.size()) return std::nullopt;
    // The sign is left out of the copy, so the point's index shifts by `start`: "-1,5" with
    // decimal_comma has its comma at 2, becomes "1.5" and comes back as -1.5.
    std::string digits_text(field.substr(start));
    if (scan.point) digits_text[*scan.point - start] = '.';
    const std::optional<double> n = decimal_value(digits_text);
    if (!n) return std::nullopt;
    return negative ? -*n : *n;
}

CellValue read_value_field(const std::string& field, bool decimal_comma) {
    if (auto n = read_number(field, decimal_comma)) return CellValue::make_number(*n);
    // Unlike the number, these words are matched with the field's blanks left in place.
    if (equals_ignoring_case(field, "TRUE") || equals_ignoring_case(field, "FALSE"))
        return CellValue::make_boolean(equals_ignoring_case(field, "TRUE"));
    for (ErrorCode e : error_codes)
        if (equals_ignoring_case(field, error_text(e))) return CellValue::make_error(e);
    return CellValue::make_text(field);
}

}  // namespace korvel_sheet
