/*
 * Reads a number in two steps: scan_decimal finds where it ends and what it lacks without
 * computing its value, and decimal_value converts a text to a double.
 */
#include "tools/korvel-sheet/formula/decimal_number.h"

#include <charconv>
#include <cmath>
#include <system_error>

namespace korvel_sheet {

DecimalScan scan_decimal(std::string_view text, std::size_t at, bool decimal_comma) {
    DecimalScan scan;
    std::size_t i = at;
    auto digits = [&] {
        std::size_t n = 0;
        while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i, ++n;
        return n;
    };
    scan.mantissa_digits = digits();
    if (i < text.size() && (text[i] == '.' || (decimal_comma && text[i] == ','))) {
        scan.point = i++;
        scan.mantissa_digits += digits();
    }
    if (scan.mantissa_digits > 0 && i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        const std::size_t e = i++;
        if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
        // The e and its sign stay consumed: 1e+ scanned from 0 gives bare_exponent 1 and end 3.
        if (digits() == 0) scan.bare_exponent = e;
    }
    scan.end = i;
    return scan;
}

std::optional<double> decimal_value(std::string_view number) {
    double n = 0;
    auto [end, ec] = std::from_chars(number.data(), number.data() + number.size(), n);
    // from_chars also accepts inf and nan, which isfinite refuses; text left over, as in 1,5,
    // gives nothing too.
    if (ec != std::errc() || end != number.data() + number.size() || !std::isfinite(n)) return std::nullopt;
    return n;
}

}  // namespace korvel_sheet
