/*
 * Implements the built-in worksheet functions and finds them by name. Each function takes its
 * arguments through CallArguments and returns one CellValue, reporting failure as an error value
 * rather than by throwing. Most are thin wrappers over a few shared helpers: logical_fold for AND
 * and OR, each_number for the aggregates, and unary_math and two_numbers for arithmetic.
 * Conversions follow the rules in value_rules.h. The table at the end ties each name to its
 * argument limits and function, and the functions rely on those limits when they read arguments by
 * index.
 */
#include "tools/korvel-sheet/formula/builtin_functions.h"

#include <cmath>

#include "tools/korvel-sheet/formula/ignore_case.h"
#include "tools/korvel-sheet/formula/number_format.h"
#include "tools/korvel-sheet/formula/value_rules.h"

namespace korvel_sheet {

namespace {

using Kind = CellValue::Kind;

bool is_error(const CellValue& v) { return v.kind() == Kind::error; }
CellValue error(ErrorCode e) { return CellValue::make_error(e); }

// The argument as one value, 0 when omitted, as Excel passes an empty argument.
CellValue value_or_zero(CallArguments& args, size_t i) {
    // An argument past the end counts as omitted too, so callers need not check the count first.
    if (i >= args.count() || args.omitted(i)) return CellValue::make_number(0);
    return args.value(i);
}

// ---- logic

CellValue fn_if(CallArguments& args) {
    // Only the branch that the test selects is asked for, so an error in the other one does not
    // reach the result.
    CellValue test = to_boolean(args.value(0));
    if (is_error(test)) return test;
    const size_t branch = test.boolean() ? 1 : 2;
    // With at least two arguments this can only be a missing third one: IF(FALSE,1) gives FALSE,
    // whereas IF(FALSE,1,) has an omitted third argument and gives 0.
    if (branch >= args.count()) return CellValue::make_boolean(test.boolean());
    return value_or_zero(args, branch);
}

// AND and OR: every truth value among the arguments, texts and empty cells
// of ranges left out; #VALUE! when there is none.
CellValue logical_fold(CallArguments& args, bool is_and) {
    bool seen = false;
    // Starts from the value that leaves the fold unchanged, TRUE for AND and FALSE for OR.
    bool result = is_and;
    // An empty value means no failure so far; the loop condition and the test after the loop both
    // depend on that.
    CellValue failure;
    for (size_t i = 0; i < args.count() && failure.kind() == Kind::empty; ++i) {
        if (args.omitted(i)) continue;
        args.each_value(i, [&](const CellValue& v, bool from_reference) {
            // Skipped only when read from cells; the same text written directly as an argument
            // goes through to_boolean and may fail.
            if (from_reference && (v.kind() == Kind::text || v.kind() == Kind::empty)) return true;
            CellValue b = to_boolean(v);
            if (is_error(b)) {
                failure = b;
                return false;
            }
            seen = true;
            // The walk goes on after the result is settled, so an error in a later argument still
            // shows: AND(FALSE,NA()) gives #N/A.
            result = is_and ? result && b.boolean() : result || b.boolean();
            return true;
        });
    }
    if (failure.kind() != Kind::empty) return failure;
    return seen ? CellValue::make_boolean(result) : error(ErrorCode::value);
}

CellValue fn_and(CallArguments& args) { return logical_fold(args, true); }
CellValue fn_or(CallArguments& args) { return logical_fold(args, false); }

CellValue fn_not(CallArguments& args) {
    CellValue b = to_boolean(args.value(0));
    return is_error(b) ? b : CellValue::make_boolean(!b.boolean());
}

// ---- aggregates

// Calls add with every number among the arguments as SUM counts them:
// numbers of ranges (errors there stop it), and each argument given
// directly as a number, truth value or numeric text. The first error, or empty.
template <class Add>
CellValue each_number(CallArguments& args, Add&& add) {
    // Stays empty until something fails. By then add may already have seen some numbers, so
    // callers must test the returned value before using their totals.
    CellValue failure;
    for (size_t i = 0; i < args.count() && failure.kind() == Kind::empty; ++i) {
        if (args.omitted(i)) {
            // An omitted argument counts as the number 0 rather than being skipped: AVERAGE(1,,2)
            // is 3 / 3 = 1.
            add(0.0);
            continue;
        }
        // References take their numbers in runs from range_numbers, without a CellValue for each
        // cell.
        if (args.reference(i)) {
            failure = args.range_numbers(i, [&](const double* x, size_t n) {
                for (size_t k = 0; k < n; ++k) add(x[k]);
            });
            continue;
        }
        args.each_value(i, [&](const CellValue& v, bool from_reference) {
            if (is_error(v)) {
                failure = v;
                return false;
            }
            // Values that come from cells count only when they are numbers; text such as "3" is
            // converted only when given directly.
            if (from_reference) {
                if (v.kind() == Kind::number) add(v.number());
                return true;
            }
            CellValue n = to_number(v);
            if (is_error(n)) {
                failure = n;
                return false;
            }
            add(n.number());
            return true;
        });
    }
    return failure;
}

CellValue fn_sum(CallArguments& args) {
    double sum = 0;
    CellValue failure = each_number(args, [&](double x) { sum += x; });
    // Finite numbers can still add up to an infinite sum, so the total is checked before it is
    // shown.
    return is_error(failure) ? failure : checked_number(sum);
}

CellValue fn_average(CallArguments& args) {
    double sum = 0;
    long count = 0;
    CellValue failure = each_number(args, [&](double x) {
        sum += x;
        ++count;
    });
    if (is_error(failure)) return failure;
    // Without any number the division would be 0 / 0, so this case gives #DIV/0! itself.
    return count == 0 ? error(ErrorCode::div0) : checked_number(sum / double(count));
}

// The first number is taken whatever its size, so the initial 0 never competes with it: MAX(-5,-2)
// is -2. When there are no numbers at all, the 0 is the result.
CellValue extreme(CallArguments& args, bool want_max) {
    bool seen = false;
    double best = 0;
    CellValue failure = each_number(args, [&](double x) {
        if (!seen || (want_max ? x > best : x < best)) best = x;
        seen = true;
    });
    return is_error(failure) ? failure : CellValue::make_number(best);
}

CellValue fn_min(CallArguments& args) { return extreme(args, false); }
CellValue fn_max(CallArguments& args) { return extreme(args, true); }

// COUNT never fails: it counts the numbers of ranges and the arguments
// given directly that read as numbers.
CellValue fn_count(CallArguments& args) {
    double count = 0;
    for (size_t i = 0; i < args.count(); ++i) {
        // An omitted argument counts as a number here too, in line with the 0 that each_number
        // adds for it.
        if (args.omitted(i)) {
            ++count;
            continue;
        }
        args.each_value(i, [&](const CellValue& v, bool from_reference) {
            // Cells must hold a number, while a direct argument need only convert to one:
            // COUNT("3") is 1, but a cell holding the text "3" adds nothing.
            if (from_reference ? v.kind() == Kind::number : to_number(v).kind() == Kind::number) ++count;
            return true;
        });
    }
    return CellValue::make_number(count);
}

// ---- numbers

// f of the first argument as a number; #NUM! where f has no finite value.
template <class F>
CellValue unary_math(CallArguments& args, F&& f) {
    CellValue x = to_number(args.value(0));
    return is_error(x) ? x : checked_number(f(x.number()));
}

// The two first arguments as numbers, or the error that stops them.
bool two_numbers(CallArguments& args, double& a, double& b, CellValue& failure) {
    CellValue x = to_number(value_or_zero(args, 0));
    CellValue y = to_number(value_or_zero(args, 1));
    // The first argument's error wins when both fail. On false, a and b are left as they were.
    failure = is_error(x) ? x : y;
    if (is_error(failure)) return false;
    a = x.number();
    b = y.number();
    return true;
}

CellValue fn_abs(CallArguments& args) {
    return unary_math(args, [](double x) { return std::fabs(x); });
}
CellValue fn_sqrt(CallArguments& args) {
    return unary_math(args, [](double x) { return std::sqrt(x); });
}
CellValue fn_exp(CallArguments& args) {
    return unary_math(args, [](double x) { return std::exp(x); });
}
CellValue fn_ln(CallArguments& args) {
    // For zero and below, NAN makes checked_number give #NUM!.
    return unary_math(args, [](double x) { return x > 0 ? std::log(x) : NAN; });
}
CellValue fn_log10(CallArguments& args) {
    return unary_math(args, [](double x) { return x > 0 ? std::log10(x) : NAN; });
}
CellValue fn_sin(CallArguments& args) {
    return unary_math(args, [](double x) { return std::sin(x); });
}
CellValue fn_cos(CallArguments& args) {
    return unary_math(args, [](double x) { return std::cos(x); });
}
CellValue fn_tan(CallArguments& args) {
    return unary_math(args, [](double x) { return std::tan(x); });
}
CellValue fn_atan(CallArguments& args) {
    return unary_math(args, [](double x) { return std::atan(x); });
}
CellValue fn_int(CallArguments& args) {
    // Rounds down rather than toward zero: INT(-1.5) is -2.
    return unary_math(args, [](double x) { return std::floor(x); });
}

// Excel's ATAN2 takes x first: ATAN2(x, y) is the angle of the point (x, y).
CellValue fn_atan2(CallArguments& args) {
    double x = 0, y = 0;
    CellValue failure;
    if (!two_numbers(args, x, y, failure)) return failure;
    // The origin has no angle; std::atan2 would return a number for it, so the case is caught
    // first.
    if (x == 0 && y == 0) return error(ErrorCode::div0);
    // The C++ function takes y first, hence the swap: ATAN2(0,1) is the point straight up, a
    // quarter turn.
    return checked_number(std::atan2(y, x));
}

CellValue fn_pi(CallArguments&) { return CellValue::make_number(3.14159265358979323846); }

CellValue fn_round(CallArguments& args) {
    double x = 0, digits = 0;
    CellValue failure;
    if (!two_numbers(args, x, digits, failure)) return failure;
    // A double's decimal digits lie well within 400 places of the point, so more places change
    // nothing and rounding that far to the left leaves 0. It also keeps the conversion to int
    // below in range.
    if (std::fabs(digits) > 400) return CellValue::make_number(digits > 0 ? x : 0);
    // A fractional digit count is cut toward zero: 2.9 rounds to 2 places and -1.5 to tens.
    return checked_number(round_decimal(x, int(std::trunc(digits))));
}

// The remainder with the divisor's sign, as Excel's MOD gives it.
CellValue fn_mod(CallArguments& args) {
    double n = 0, d = 0;
    CellValue failure;
    if (!two_numbers(args, n, d, failure)) return failure;
    if (d == 0) return error(ErrorCode::div0);
    // Rounding the quotient down gives the divisor's sign: MOD(-3,2) is -3 - 2 * (-2) = 1, and
    // MOD(3,-2) is 3 - (-2) * (-2) = -1.
    return checked_number(n - d * std::floor(n / d));
}

CellValue fn_power(CallArguments& args) {
    // Uses the rule of the ^ operator, so POWER and ^ cannot drift apart.
    return apply_operator(Operator::power, value_or_zero(args, 0), value_or_zero(args, 1));
}

// ---- texts

CellValue fn_concatenate(CallArguments& args) {
    std::string joined;
    for (size_t i = 0; i < args.count(); ++i) {
        // An omitted argument adds no text; value_or_zero would put a "0" there.
        if (args.omitted(i)) continue;
        CellValue t = to_text(args.value(i));
        if (is_error(t)) return t;
        joined += t.text();
    }
    return CellValue::make_text(std::move(joined));
}

// A number (or a text that reads as one) in the given format; other texts
// and truth values come back as they are.
CellValue fn_text(CallArguments& args) {
    CellValue v = value_or_zero(args, 0);
    CellValue format = to_text(value_or_zero(args, 1));
    if (is_error(v)) return v;
    if (is_error(format)) return format;
    // Must come before to_number, which reads a truth value as a number and would send it through
    // the format.
    if (v.kind() == Kind::boolean) return to_text(v);
    CellValue n = to_number(v);
    // The text does not read as a number, so the original value is returned and the conversion
    // error dropped.
    if (is_error(n)) return v;
    std::optional<std::string> shown = format_number(n.number(), format.text());
    return shown ? CellValue::make_text(*shown) : error(ErrorCode::value);
}

// ---- the sheet

CellValue place_of(CallArguments& args, bool row) {
    // Without an argument the calling cell's own place is meant. Rows and columns are stored from
    // 0 and shown from 1.
    if (args.count() == 0 || args.omitted(0)) {
        const CellAddress at = args.caller();
        return CellValue::make_number((row ? at.row : at.column) + 1);
    }
    // Asks where the argument is, not what it holds, so an error in the cell does not matter. A
    // range gives its first cell: ROW(B3:C9) is 3. Anything but a reference has no place.
    std::optional<CellRange> r = args.reference(0);
    if (!r) return error(ErrorCode::value);
    return CellValue::make_number((row ? r->first.row : r->first.column) + 1);
}

CellValue fn_row(CallArguments& args) { return place_of(args, true); }
CellValue fn_column(CallArguments& args) { return place_of(args, false); }

// ---- errors

CellValue fn_na(CallArguments&) { return error(ErrorCode::na); }

// Here and in the next two functions an error argument is what is being tested, so it is examined
// instead of being returned at once.
CellValue fn_isna(CallArguments& args) {
    CellValue v = args.value(0);
    return CellValue::make_boolean(is_error(v) && v.error() == ErrorCode::na);
}

CellValue fn_iserror(CallArguments& args) { return CellValue::make_boolean(is_error(args.value(0))); }

CellValue fn_iferror(CallArguments& args) {
    CellValue v = value_or_zero(args, 0);
    // The fallback is asked for only after an error, and its own error, if it has one, is what
    // shows.
    return is_error(v) ? value_or_zero(args, 1) : v;
}

// Each entry holds the name, the fewest and the most arguments, and the function. Lowering a
// minimum is not a change to the table alone: fn_not, for example, reads argument 0 without
// looking at the count.
const BuiltinFunction builtins[] = {
    {"IF", 2, 3, fn_if},
    {"AND", 1, max_arguments, fn_and},
    {"OR", 1, max_arguments, fn_or},
    {"NOT", 1, 1, fn_not},
    {"SUM", 1, max_arguments, fn_sum},
    {"AVERAGE", 1, max_arguments, fn_average},
    {"MIN", 1, max_arguments, fn_min},
    {"MAX", 1, max_arguments, fn_max},
    {"COUNT", 1, max_arguments, fn_count},
    {"ABS", 1, 1, fn_abs},
    {"SQRT", 1, 1, fn_sqrt},
    {"EXP", 1, 1, fn_exp},
    {"LN", 1, 1, fn_ln},
    {"LOG10", 1, 1, fn_log10},
    {"SIN", 1, 1, fn_sin},
    {"COS", 1, 1, fn_cos},
    {"TAN", 1, 1, fn_tan},
    {"ATAN", 1, 1, fn_atan},
    {"ATAN2", 2, 2, fn_atan2},
    {"PI", 0, 0, fn_pi},
    {"ROUND", 2, 2, fn_round},
    {"INT", 1, 1, fn_int},
    {"MOD", 2, 2, fn_mod},
    {"POWER", 2, 2, fn_power},
    {"CONCATENATE", 1, max_arguments, fn_concatenate},
    {"TEXT", 2, 2, fn_text},
    {"ROW", 0, 1, fn_row, true},
    {"COLUMN", 0, 1, fn_column, true},
    {"NA", 0, 0, fn_na},
    {"ISNA", 1, 1, fn_isna},
    {"ISERROR", 1, 1, fn_iserror},
    {"IFERROR", 2, 2, fn_iferror},
};

}  // namespace

// Matches the whole name in any letter case, and gives null for an unknown one. The result points
// into the constant table, so it stays valid and is not to be freed.
const BuiltinFunction* find_builtin(std::string_view name) {
    for (const BuiltinFunction& f : builtins)
        if (equals_ignoring_case(name, f.name)) return &f;
    return nullptr;
}

}  // namespace korvel_sheet
