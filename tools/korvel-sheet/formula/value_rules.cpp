/*
 * Converts cell values between kinds and evaluates formula operators on them. apply_operator
 * passes on an error operand first, then joins texts or compares the values unconverted; only for
 * the remaining operators does it convert both sides with to_number and hand the doubles to
 * arithmetic. Computed results go through checked_number, so an overflow becomes an error value
 * rather than an infinity in a cell. Errors travel as ordinary CellValues, which is why is_error
 * is tested before number() is read.
 */
#include "tools/korvel-sheet/formula/value_rules.h"

#include <cctype>
#include <cmath>

#include "tools/korvel-sheet/formula/ignore_case.h"
#include "tools/korvel-sheet/formula/number_format.h"
#include "tools/korvel-sheet/formula/value_field.h"

namespace korvel_sheet {

namespace {

using Kind = CellValue::Kind;

bool is_error(const CellValue& v) { return v.kind() == Kind::error; }

// Excel's ranks of the kinds for comparisons.
int kind_rank(Kind k) { return k == Kind::number ? 0 : k == Kind::text ? 1 : 2; }

// An empty cell compared with a value takes that value's kind.
CellValue empty_like(const CellValue& other) {
    // The result is never empty, so the extra call that compare makes with it cannot recurse a
    // second time.
    switch (other.kind()) {
        case Kind::text: return CellValue::make_text("");
        case Kind::boolean: return CellValue::make_boolean(false);
        default: return CellValue::make_number(0);
    }
}

CellValue power(double base, double exponent) {
    // Zero bases are settled before std::pow, which gives 1 for 0^0 and an infinity for 0^-1:
    // checked_number would let the first through and turn the second into #NUM! instead of
    // #DIV/0!.
    if (base == 0 && exponent == 0) return CellValue::make_error(ErrorCode::num);
    if (base == 0 && exponent < 0) return CellValue::make_error(ErrorCode::div0);
    return checked_number(std::pow(base, exponent));
}

CellValue arithmetic(Operator op, double a, double b) {
    switch (op) {
        case Operator::add: return checked_number(a + b);
        case Operator::subtract: return checked_number(a - b);
        case Operator::multiply: return checked_number(a * b);
        case Operator::divide: return b == 0 ? CellValue::make_error(ErrorCode::div0) : checked_number(a / b);
        case Operator::power: return power(a, b);
        default: return CellValue::make_error(ErrorCode::value);
    }
}

}  // namespace

CellValue checked_number(double x) {
    return std::isfinite(x) ? CellValue::make_number(x) : CellValue::make_error(ErrorCode::num);
}

CellValue to_number(const CellValue& v) {
    switch (v.kind()) {
        case Kind::empty: return CellValue::make_number(0);
        case Kind::number: return v;
        case Kind::boolean: return CellValue::make_number(v.boolean() ? 1 : 0);
        case Kind::text:
            // A text of blanks alone does not read as a number and gives #VALUE!, whereas an empty
            // cell gives 0.
            if (auto n = read_number(v.text())) return CellValue::make_number(*n);
            return CellValue::make_error(ErrorCode::value);
        case Kind::error: return v;
    }
    return CellValue::make_error(ErrorCode::value);
}

CellValue to_text(const CellValue& v) {
    switch (v.kind()) {
        case Kind::empty: return CellValue::make_text("");
        case Kind::number: return CellValue::make_text(general_text(v.number()));
        case Kind::boolean: return CellValue::make_text(v.boolean() ? "TRUE" : "FALSE");
        case Kind::text: return v;
        case Kind::error: return v;
    }
    return CellValue::make_error(ErrorCode::value);
}

CellValue to_boolean(const CellValue& v) {
    switch (v.kind()) {
        case Kind::empty: return CellValue::make_boolean(false);
        case Kind::number: return CellValue::make_boolean(v.number() != 0);
        case Kind::boolean: return v;
        case Kind::text:
            // Texts are not read as numbers here: "1" gives #VALUE!, though the number 1 gives
            // TRUE.
            if (equals_ignoring_case(v.text(), "TRUE")) return CellValue::make_boolean(true);
            if (equals_ignoring_case(v.text(), "FALSE")) return CellValue::make_boolean(false);
            return CellValue::make_error(ErrorCode::value);
        case Kind::error: return v;
    }
    return CellValue::make_error(ErrorCode::value);
}

CellValue negate(const CellValue& v) {
    CellValue n = to_number(v);
    // Zero is handled apart because negating 0.0 would give -0.0.
    return is_error(n) ? n : CellValue::make_number(n.number() == 0 ? 0 : -n.number());
}

CellValue percent(const CellValue& v, int count) {
    CellValue n = to_number(v);
    if (is_error(n)) return n;
    double x = n.number();
    // One division for each sign: 50%% goes from 50 to 0.5 to 0.005. A count of 0 only converts
    // the value.
    for (int i = 0; i < count; ++i) x /= 100;
    return CellValue::make_number(x);
}

int compare(const CellValue& a, const CellValue& b) {
    if (a.kind() == Kind::empty && b.kind() == Kind::empty) return 0;
    if (a.kind() == Kind::empty) return compare(empty_like(b), b);
    if (b.kind() == Kind::empty) return compare(a, empty_like(a));
    // Values of different kinds are not converted to each other: 10 against the text "9" gives 0 -
    // 1, so the number is the smaller.
    if (a.kind() != b.kind()) return kind_rank(a.kind()) - kind_rank(b.kind());
    switch (a.kind()) {
        case Kind::number: return a.number() < b.number() ? -1 : a.number() > b.number() ? 1 : 0;
        case Kind::boolean: return int(a.boolean()) - int(b.boolean());
        case Kind::text:
            // The first differing byte decides. When one text is the start of the other, the
            // shorter comes first: "Apple" against "apples" agrees for five bytes, then gives -1.
            for (size_t i = 0; i < a.text().size() && i < b.text().size(); ++i) {
                int ca = std::tolower((unsigned char)a.text()[i]);
                int cb = std::tolower((unsigned char)b.text()[i]);
                if (ca != cb) return ca - cb;
            }
            return a.text().size() < b.text().size() ? -1 : a.text().size() > b.text().size() ? 1 : 0;
        default: return 0;
    }
}

CellValue apply_operator(Operator op, const CellValue& a, const CellValue& b) {
    if (is_error(a)) return a;
    if (is_error(b)) return b;
    switch (op) {
        // Errors have already returned above, so to_text yields a text on both sides: 1 & TRUE
        // gives "1TRUE".
        case Operator::concat: return CellValue::make_text(to_text(a).text() + to_text(b).text());
        case Operator::equal: return CellValue::make_boolean(compare(a, b) == 0);
        case Operator::not_equal: return CellValue::make_boolean(compare(a, b) != 0);
        case Operator::less: return CellValue::make_boolean(compare(a, b) < 0);
        case Operator::greater: return CellValue::make_boolean(compare(a, b) > 0);
        case Operator::less_equal: return CellValue::make_boolean(compare(a, b) <= 0);
        case Operator::greater_equal: return CellValue::make_boolean(compare(a, b) >= 0);
        default: break;
    }
    // Only arithmetic is left, and it does convert: "3" + TRUE is worked out as 3 + 1.
    CellValue x = to_number(a);
    if (is_error(x)) return x;
    CellValue y = to_number(b);
    if (is_error(y)) return y;
    return arithmetic(op, x.number(), y.number());
}

}  // namespace korvel_sheet
