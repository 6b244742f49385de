/*
 * Converts emulator values between Excel's types. coerce_value passes a value through when its
 * type is already wanted, reduces an array to its first cell, and otherwise tries number, text and
 * truth value in that order. The three to_ helpers each return nothing when their conversion is
 * impossible, which lets the next wanted type have its turn.
 */
#include "host/coerce.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "xlkit/xl_types.h"

namespace xlhost {

namespace {

bool is_blank(char c) { return c == ' ' || c == '\t'; }

// A text that reads, as a whole, as a decimal number (blanks around it are
// allowed; hex, inf and nan are not).
std::optional<double> text_number(const std::string& s) {
    std::size_t b = 0, e = s.size();
    while (b < e && is_blank(s[b])) ++b;
    while (e > b && is_blank(s[e - 1])) --e;
    // Empty and all-blank texts are no number, unlike nil and missing values, which to_number
    // turns into 0.
    if (b == e) return std::nullopt;
    // strtod would also take "0x10", "inf" and "nan", so their letters are refused before it runs.
    for (std::size_t i = b; i < e; ++i) {
        const char c = s[i];
        if (!(std::isdigit(static_cast<unsigned char>(c)) || c == '.' || c == '-' || c == '+' || c == 'e' ||
              c == 'E')) {
            return std::nullopt;
        }
    }
    const std::string core = s.substr(b, e - b);
    char* end = nullptr;
    const double d = std::strtod(core.c_str(), &end);
    // The end check refuses texts such as "1-2", where strtod stops after the 1; the finite check
    // refuses an overflow such as "1e999".
    if (end != core.c_str() + core.size() || !std::isfinite(d)) return std::nullopt;
    return d;
}

// Only a is folded to upper case, so b must be given in capitals.
bool equals_ignoring_case(const std::string& a, const char* b) {
    if (a.size() != std::strlen(b)) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (std::toupper(static_cast<unsigned char>(a[i])) != b[i]) return false;
    }
    return true;
}

// Gives the one xltype bit of a kind, to be tested against a mask of wanted types.
std::uint32_t type_bit(Value::Kind k) {
    switch (k) {
        case Value::Kind::number: return xl::xltypeNum;
        case Value::Kind::text: return xl::xltypeStr;
        case Value::Kind::boolean: return xl::xltypeBool;
        case Value::Kind::error: return xl::xltypeErr;
        case Value::Kind::array: return xl::xltypeMulti;
        case Value::Kind::nil: return xl::xltypeNil;
        case Value::Kind::missing: return xl::xltypeMissing;
    }
    return 0;
}

std::optional<Value> to_number(const Value& v) {
    switch (v.kind()) {
        case Value::Kind::number: return v;
        case Value::Kind::boolean: return Value::number(v.bool_value() ? 1 : 0);
        case Value::Kind::missing:
        case Value::Kind::nil: return Value::number(0);
        case Value::Kind::text:
            if (auto d = text_number(v.text_value())) return Value::number(*d);
            return std::nullopt;
        default: return std::nullopt;
    }
}

std::optional<Value> to_text(const Value& v) {
    switch (v.kind()) {
        case Value::Kind::text: return v;
        case Value::Kind::number: return Value::text(excel_number_text(v.number_value()));
        case Value::Kind::boolean: return Value::text(v.bool_value() ? "TRUE" : "FALSE");
        case Value::Kind::missing:
        case Value::Kind::nil: return Value::text("");
        default: return std::nullopt;
    }
}

std::optional<Value> to_bool(const Value& v) {
    switch (v.kind()) {
        case Value::Kind::boolean: return v;
        case Value::Kind::number: return Value::boolean(v.number_value() != 0);
        case Value::Kind::missing:
        case Value::Kind::nil: return Value::boolean(false);
        case Value::Kind::text:
            // The words are tried before numbers: "true" gives TRUE, "0.0" gives FALSE, and "yes"
            // gives nothing.
            if (equals_ignoring_case(v.text_value(), "TRUE")) return Value::boolean(true);
            if (equals_ignoring_case(v.text_value(), "FALSE")) return Value::boolean(false);
            if (auto d = text_number(v.text_value())) return Value::boolean(*d != 0);
            return std::nullopt;
        default: return std::nullopt;
    }
}

}  // namespace

std::string excel_number_text(double d) {
    // Negative zero equals 0 too and so loses the sign that %G would print.
    if (d == 0) return "0";
    char buffer[40];
    // Fifteen digits hide binary rounding: 0.1 + 0.2 reads "0.3".
    std::snprintf(buffer, sizeof buffer, "%.15G", d);
    return buffer;
}

std::optional<Value> coerce_value(const Value& value, std::uint32_t wanted) {
    if (type_bit(value.kind()) & wanted) return value;
    if (value.kind() == Value::Kind::array) {
        if (wanted & xl::xltypeMulti) return value;
        // The first cell goes through the same rules, so an error there fails a request for a
        // number.
        return coerce_value(value.cell(0), wanted);
    }
    // The order decides when several types are wanted: with number and boolean, "12" becomes the
    // number 12, while "TRUE" fails as a number and becomes a truth value.
    if (wanted & xl::xltypeNum) {
        if (auto v = to_number(value)) return v;
    }
    if (wanted & xl::xltypeStr) {
        if (auto v = to_text(value)) return v;
    }
    if (wanted & xl::xltypeBool) {
        if (auto v = to_bool(value)) return v;
    }
    // Comes last, so a value is wrapped in a 1 by 1 array only when no wanted scalar type worked;
    // this way even an error can be delivered.
    if (wanted & xl::xltypeMulti) return Value::array(1, 1, {value});
    return std::nullopt;
}

}  // namespace xlhost
