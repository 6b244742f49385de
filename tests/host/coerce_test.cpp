// The emulator's own rendering of Excel's coercion rules.
#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "host/coerce.h"
#include "xlkit/xl_types.h"

using xlhost::coerce_value;
using xlhost::excel_number_text;
using xlhost::Value;

TEST(HostCoerce, NumbersShowAsInAGeneralCell) {
    // Texts keep at most 15 significant digits and exponents have a sign and at least two digits:
    // 1.5e-7 gives "1.5E-07", and 123456789012345678 is rounded to "1.23456789012346E+17".
    // Negative zero loses its sign.
    const std::vector<std::pair<double, const char*>> cases = {
        {0, "0"},
        {3, "3"},
        {-2.5, "-2.5"},
        {0.1, "0.1"},
        {1e20, "1E+20"},
        {1.5e-7, "1.5E-07"},
        {1.0 / 3, "0.333333333333333"},
        {123456789012345678.0, "1.23456789012346E+17"},
        {-0.0, "0"},
    };
    for (const auto& [d, text] : cases) EXPECT_EQ(excel_number_text(d), text) << d;
}

TEST(HostCoerce, ExcelsConversionRules) {
    struct Case {
        Value from;
        // A set of xltype bits; more than one may be given, and each is then an acceptable result
        // type.
        xl::DWORD to;
        // Holds no value where the conversion must be refused.
        std::optional<Value> gives;
    };
    // Spaces around a number are accepted, but "0x10" and "inf", which the C library's strtod
    // would read, are not. A row converts by its first cell, so {5, "a"} gives 5. In the last case
    // "9" already has one of the wanted types and stays a text instead of becoming a number.
    const std::vector<Case> cases = {
        {Value::text("12"), xl::xltypeNum, Value::number(12)},
        {Value::text(" 1e3 "), xl::xltypeNum, Value::number(1000)},
        {Value::text("abc"), xl::xltypeNum, std::nullopt},
        {Value::text("0x10"), xl::xltypeNum, std::nullopt},
        {Value::text("inf"), xl::xltypeNum, std::nullopt},
        {Value::text(""), xl::xltypeNum, std::nullopt},
        {Value::boolean(true), xl::xltypeNum, Value::number(1)},
        {Value::number(0), xl::xltypeBool, Value::boolean(false)},
        {Value::text("True"), xl::xltypeBool, Value::boolean(true)},
        {Value::boolean(false), xl::xltypeStr, Value::text("FALSE")},
        {Value::error(xl::xlerrNA), xl::xltypeStr, std::nullopt},
        {Value::error(xl::xlerrNA), xl::xltypeErr, Value::error(xl::xlerrNA)},
        {Value::row({Value::number(5), Value::text("a")}), xl::xltypeNum, Value::number(5)},
        {Value::nil(), xl::xltypeStr, Value::text("")},
        {Value::number(7), xl::xltypeMulti, Value::array(1, 1, {Value::number(7)})},
        {Value::text("9"), xl::xltypeStr | xl::xltypeNum, Value::text("9")},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(coerce_value(c.from, c.to), c.gives) << c.from.describe() << " to 0x" << std::hex << c.to;
    }
}
