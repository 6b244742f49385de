/*
 * Checks the helpers that build text for gnuplot and read numbers back from text: replacement,
 * trimming, conversion in both directions and quoting. The last test repeats conversions under a
 * changed global locale, which a scope guard puts in place and takes away again.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <locale>

#include "engine/arrow_label.h"
#include "engine/korvel.h"
#include "engine/text_routines.h"

using namespace KORVEL;

TEST(TextRoutines, ReplaceAll) {
    struct Case {
        std::string text, from, to, expected;
    };
    // An empty search text leaves the input alone, although std::string::find would match it at
    // every position. An empty replacement deletes: "abcabc" without "bc" is "aa".
    const Case cases[] = {
        {"", "\\", "\\\\", ""},
        {"C:\\tmp\\", "\\", "\\\\", "C:\\\\tmp\\\\"},
        {"a\\\\b", "\\", "\\\\", "a\\\\\\\\b"},  // two adjacent become four
        {"aaa", "a", "aa", "aaaaaa"},            // inserted text is not searched again
        {"abcabc", "bc", "", "aa"},
        {"abc", "x", "y", "abc"},
        {"abc", "", "y", "abc"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(replace_all(c.text, c.from, c.to), c.expected) << c.text;
    }
}

TEST(TextRoutines, TrimSpaces) {
    // Only blanks are trimmed; a tab or newline stays and stops the trimming, so "  \t " keeps its
    // tab.
    const std::pair<std::string, std::string> cases[] = {
        {"", ""}, {"   ", ""}, {" a b ", "a b"}, {"/tmp/x ", "/tmp/x"}, {"\ta\n", "\ta\n"}, {"  \t ", "\t"},
    };
    for (const auto& [text, expected] : cases) {
        std::string t = text;
        trim_spaces(t);
        EXPECT_EQ(t, expected) << '[' << text << ']';
    }
}

TEST(TextRoutines, TextToDouble) {
    // Trailing text after a number is ignored, and text without a number gives no_value_number.
    // "0000" is a real zero, distinct from that marker.
    const std::pair<std::string, double> cases[] = {
        {"1.500000", 1.5},        {" -2.250000 ", -2.25},   {"3abc", 3}, {"1e3", 1000}, {"", no_value_number},
        {"   ", no_value_number}, {"abc", no_value_number}, {"0000", 0},
    };
    for (const auto& [text, expected] : cases) {
        EXPECT_EQ(text_to_double(text), expected) << '[' << text << ']';
    }
}

TEST(TextRoutines, ToText) {
    // The digits are as few as the value needs: 0.1 stays "0.1", where 17 digits would give
    // 0.10000000000000001. Sixteen whole digits are still written out, while 1e16 and 0.00001
    // switch to an exponent.
    const std::pair<double, std::string> doubles[] = {
        {2.5, "2.5"},
        {0.1, "0.1"},
        {1.0 / 3, "0.3333333333333333"},
        {1e-97, "1e-97"},
        {-1e-97, "-1e-97"},
        {1e16, "1e+16"},
        {1234567890123456.0, "1234567890123456"},
        {0.0001, "0.0001"},
        {0.00001, "1e-05"},
        {std::numeric_limits<double>::infinity(), "inf"},
    };
    for (const auto& [number, expected] : doubles) {
        EXPECT_EQ(to_text(number), expected);
    }
    EXPECT_EQ(to_text(0), "0");
    EXPECT_EQ(to_text(-17), "-17");
    EXPECT_EQ(to_text(2147483647), "2147483647");
}

TEST(TextRoutines, GnuplotQuoting) {
    // Backquotes are escaped because gnuplot runs their content as a shell command inside double
    // quotes; the apostrophe needs nothing there.
    EXPECT_EQ(escape_double_quoted("a\\b\"c\nd\re'f`g`@h"), "a\\\\b\\\"c\\nd\\re'f\\`g\\`@h");
    // Between single quotes only the apostrophe changes, by doubling; a backslash is an ordinary
    // character.
    EXPECT_EQ(escape_single_quoted("O'Brien's \"x\" \\"), "O''Brien''s \"x\" \\");
    EXPECT_EQ(escape_single_quoted("''"), "''''");
}

namespace {

// A locale that writes 1234567.5 as "1.234.567,5", as many hosts' own do.
struct CommaDecimals : std::numpunct<char> {
    char do_decimal_point() const override { return ','; }
    char do_thousands_sep() const override { return '.'; }
    // The character's value 3 is the group size, not the digit '3', and the last size given
    // repeats.
    std::string do_grouping() const override { return "\3"; }
};

// Puts a locale in place as the program's global one for the scope.
class GlobalLocale {
public:
    explicit GlobalLocale(const std::locale& locale) : saved_(std::locale::global(locale)) {}
    // Runs even when a test leaves its scope early, so later tests in the process see the earlier
    // locale.
    ~GlobalLocale() { std::locale::global(saved_); }

private:
    std::locale saved_;
};

}  // namespace

// gnuplot reads numbers only with a point and no grouping, whatever global
// locale the program that drives it has chosen.
TEST(TextRoutines, NumbersIgnoreTheGlobalLocale) {
    // The locale owns the facet and deletes it. The guard needs a name, since an unnamed one would
    // restore the old locale at once.
    const GlobalLocale comma(std::locale(std::locale::classic(), new CommaDecimals));
    EXPECT_EQ(to_text(1234567.5), "1234567.5");
    EXPECT_EQ(to_text(-0.25), "-0.25");
    EXPECT_EQ(text_to_double("1.500000"), 1.5);
    EXPECT_EQ(text_to_double("1234567.500000"), 1234567.5);
    // Under this locale a stream would write 1.234,5, whose comma would read as the separator
    // between coordinates.
    EXPECT_EQ(arrow_command_text(1, "nohead", 1234.5, 2, -0.5, 4), "set arrow 1  from 1234.5,2 to -0.5,4 nohead");
}
