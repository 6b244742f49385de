/*
 * Rounds doubles and turns them into text the way a spreadsheet shows them. A value is first
 * printed to 15 significant digits, and rounding then works on those decimal digits rather than on
 * the binary value, so 2.675 to two places gives 2.68. Rounding to a number turns the digits back
 * into a double, while formatting reads the pattern, rounds to its decimals and lays the digits
 * out. The digit helpers work on magnitudes; their callers take the sign off first and put it back
 * last.
 */
#include "tools/korvel-sheet/formula/number_format.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "tools/korvel-sheet/formula/ignore_case.h"

namespace korvel_sheet {

namespace {

// A magnitude as decimal digits: digits[0] stands at 10^exponent, the next
// one place lower. Excel works on 15 significant digits, so that is all
// this holds to start with.
struct Decimal {
    std::string digits;
    int exponent = 0;
};

Decimal decimal_of(double magnitude) {
    char buf[40];
    std::snprintf(buf, sizeof buf, "%.14e", magnitude);  // d.dddddddddddddde+XX
    Decimal d;
    d.digits += buf[0];
    d.digits.append(buf + 2, 14);
    // Offset 17 is the exponent's sign, just past the "e"; the fixed 14 decimals keep it there for
    // any finite, non-negative input.
    d.exponent = std::atoi(buf + 17);
    return d;
}

// Keeps the digits down to the place 10^lowest, rounding halves up (away from zero).
Decimal round_at(Decimal d, int lowest) {
    // How many leading digits survive: for 2.675 and lowest -2 it is 0 + 2 + 1 = 3, so digits[3],
    // a 5, decides. At 0 the first digit itself decides, and 0.6 rounded to units becomes 1.
    const int keep = d.exponent - lowest + 1;
    if (keep >= int(d.digits.size())) return d;
    if (keep < 0) return Decimal{"0", lowest};
    const bool up = d.digits[size_t(keep)] >= '5';
    d.digits.resize(size_t(keep));
    if (up) {
        int i = keep - 1;
        for (; i >= 0 && d.digits[size_t(i)] == '9'; --i) d.digits[size_t(i)] = '0';
        if (i >= 0)
            ++d.digits[size_t(i)];
        else {
            // Each kept digit was a 9, or none was kept: 9.99 to one decimal becomes "100" with
            // exponent 1, which is 10.0.
            d.digits.insert(d.digits.begin(), '1');
            ++d.exponent;
        }
    }
    if (d.digits.empty()) return Decimal{"0", lowest};
    return d;
}

// The digit at place 10^place.
char digit_at(const Decimal& d, int place) {
    // Places outside the held digits read as 0, which pads both large numbers and long decimals.
    const int i = d.exponent - place;
    return i >= 0 && i < int(d.digits.size()) ? d.digits[size_t(i)] : '0';
}

double to_double(const Decimal& d) {
    // The written exponent belongs to the last digit: "268" with exponent 0 becomes 268e-2.
    std::string text = d.digits + "e" + std::to_string(d.exponent - int(d.digits.size()) + 1);
    return std::strtod(text.c_str(), nullptr);
}

// Fixed notation with at least `min_integer` integer digits and exactly `decimals` decimals.
std::string fixed_text(const Decimal& d, int min_integer, int decimals) {
    std::string integer;
    for (int place = std::max(d.exponent, 0); place >= 0; --place) integer += digit_at(d, place);
    // For a zero integer part this removes everything, so "#.00" shows 0.5 as ".50" and
    // min_integer alone brings zeros back.
    integer.erase(0, std::min(integer.find_first_not_of('0'), integer.size()));
    while (int(integer.size()) < min_integer) integer.insert(integer.begin(), '0');
    std::string text = integer;
    if (decimals > 0) {
        text += '.';
        for (int place = -1; place >= -decimals; --place) text += digit_at(d, place);
    }
    return text;
}

// A format of the forms 0, 00, #, 0.00, 0.00E+00, each optionally ending in %.
struct NumberPattern {
    int min_integer = 0;
    int decimals = 0;
    bool scientific = false;
    bool exponent_sign_always = false;  // E+ rather than E-
    int exponent_digits = 0;
    bool percent = false;
};

std::optional<NumberPattern> read_pattern(std::string_view f) {
    NumberPattern p;
    size_t i = 0;
    size_t integer_chars = 0;
    for (; i < f.size() && (f[i] == '0' || f[i] == '#'); ++i, ++integer_chars)
        if (f[i] == '0') ++p.min_integer;
    if (i < f.size() && f[i] == '.') {
        for (++i; i < f.size() && f[i] == '0'; ++i) ++p.decimals;
    }
    if (integer_chars == 0 && p.decimals == 0) return std::nullopt;
    if (i + 1 < f.size() && (f[i] == 'E' || f[i] == 'e') && (f[i + 1] == '+' || f[i + 1] == '-')) {
        p.scientific = true;
        p.exponent_sign_always = f[i + 1] == '+';
        for (i += 2; i < f.size() && f[i] == '0'; ++i) ++p.exponent_digits;
        // A scientific pattern needs exactly one integer character and at least one exponent zero.
        if (p.exponent_digits == 0 || integer_chars != 1) return std::nullopt;
    }
    if (i < f.size() && f[i] == '%' && !p.scientific) {
        p.percent = true;
        ++i;
    }
    // Leftover characters refuse the whole pattern, including a % after an exponent.
    if (i != f.size()) return std::nullopt;
    return p;
}

}  // namespace

std::string general_text(double x) {
    char buf[40];
    // Negative zero is printed as plain 0.
    std::snprintf(buf, sizeof buf, "%.15g", x == 0 ? 0.0 : x);
    std::string text = buf;
    for (char& c : text)
        if (c == 'e') c = 'E';
    return text;
}

double round_decimal(double x, int digits) {
    if (x == 0 || !std::isfinite(x)) return x;
    // Negative digits round left of the point: 1234 with -2 gives 1200.
    const double magnitude = to_double(round_at(decimal_of(std::fabs(x)), -digits));
    return x < 0 ? -magnitude : magnitude;
}

std::optional<std::string> format_number(double x, std::string_view format) {
    if (equals_ignoring_case(format, "General")) return general_text(x);
    std::optional<NumberPattern> p = read_pattern(format);
    if (!p || !std::isfinite(x)) return std::nullopt;
    const std::string sign = x < 0 ? "-" : "";
    double magnitude = std::fabs(x) * (p->percent ? 100 : 1);
    Decimal d = decimal_of(magnitude);
    if (!p->scientific)
        return sign + fixed_text(round_at(d, -p->decimals), p->min_integer, p->decimals) + (p->percent ? "%" : "");
    int exponent = 0;
    if (magnitude != 0) {
        d = round_at(d, d.exponent - p->decimals);
        // Read after rounding, since a carry can raise it: 9.996 in 0.00E+00 becomes 1.00E+01.
        exponent = d.exponent;
    }
    const Decimal mantissa{d.digits, 0};
    std::string exponent_text = std::to_string(std::abs(exponent));
    while (int(exponent_text.size()) < p->exponent_digits) exponent_text.insert(exponent_text.begin(), '0');
    const std::string exponent_sign = exponent < 0 ? "-" : p->exponent_sign_always ? "+" : "";
    return sign + fixed_text(mantissa, 1, p->decimals) + "E" + exponent_sign + exponent_text;
}

}  // namespace korvel_sheet
