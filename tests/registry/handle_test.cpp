// Handle texts and cell keys: pure text rules.
#include <gtest/gtest.h>

#include <locale>
#include <optional>
#include <set>
#include <stdexcept>
#include <vector>

#include "registry/handle.h"

using namespace KORVEL;

namespace {

// In rows where splits is false the name and key are only fillers: the test compares them for
// handles that split.
struct SplitCase {
    const char* handle;
    bool splits;
    const char* name;
    const char* key;
};

// The name ends at the first @ and the version starts after the last, so "a@b@C5_896@0" gives the
// key "b@C5_896". One @ cannot serve as both, so "Plot@C5_896" fails. An empty key passes, but an
// empty name or version does not.
const SplitCase split_cases[] = {
    {"Plot@C5_896@3", true, "Plot", "C5_896"},
    {"Plot@@1", true, "Plot", ""},
    {"a@b@C5_896@0", true, "a", "b@C5_896"},
    {"Plot@@VBA_0_0@0", true, "Plot", "@VBA_0_0"},
    {"Plot@C5_896@ 7", true, "Plot", "C5_896"},
    {"Plot@C5_896@7abc", true, "Plot", "C5_896"},
    {"Plot@C5_896@-2147483648", true, "Plot", "C5_896"},
    {"Plot@C5_896@-1234567897", true, "Plot", "C5_896"},
    {"Plot@C5_896@-1234567899", true, "Plot", "C5_896"},
    {"Plot@C5_896", false, "", ""},
    {"@C5_896@0", false, "", ""},
    {"Plot@", false, "", ""},
    {"Plot@C5_896@", false, "", ""},
    {"", false, "", ""},
    {"Plot", false, "", ""},
};

}  // namespace

TEST(Handle, SplitsAtTheFirstAndTheLastAt) {
    for (const SplitCase& c : split_cases) {
        // Starting from a non-empty text proves that a split assigns both outputs: the empty key
        // of "Plot@@1" has to replace it.
        std::string name = "untouched";
        std::string key = "untouched";
        EXPECT_EQ(split_handle(c.handle, name, key), c.splits) << c.handle;
        if (c.splits) {
            EXPECT_EQ(name, c.name) << c.handle;
            EXPECT_EQ(key, c.key) << c.handle;
        }
    }
}

TEST(Handle, VersionThatIsNoIntegerThrowsTheHandle) {
    // -1234567898 is an integer, but one the rules refuse as a version.
    for (const std::string handle : {"Plot@C5_896@x", "Plot@C5_896@-1234567898", "Plot@C5_896@99999999999",
                                     "Plot@C5_896@2147483648", "Plot@k@ +"}) {
        std::string name, key;
        try {
            split_handle(handle, name, key);
            ADD_FAILURE() << handle << " did not throw";
        } catch (const std::string& text) {
            // The message ends with the whole handle, not just the version part that could not be
            // read.
            EXPECT_EQ(text, "#Err: can't find version in handle: " + handle);
        }
    }
}

TEST(Handle, MakeJoinsWithoutChecking) {
    EXPECT_EQ(make_handle("Plot", "C5_896", -2), "Plot@C5_896@-2");
    EXPECT_EQ(make_handle("", "C5_896", 0), "@C5_896@0");
    // Joining is not always reversible: by the split rule above, "a@b@@12" comes apart as name "a"
    // and key "b@".
    EXPECT_EQ(make_handle("a@b", "", 12), "a@b@@12");
    EXPECT_EQ(make_handle("Plot", non_cell_key(), 0), "Plot@@VBA_0_0@0");
}

TEST(Handle, ParseIntReadsLikeAStream) {
    // Leading white space is skipped and reading stops at the first character that is no decimal
    // digit, so "0x10" gives 0. A number beyond int gives no value rather than the nearest limit.
    const std::pair<const char*, std::optional<int>> cases[] = {
        {"0", 0},
        {"42", 42},
        {"  -17", -17},
        {"+5", 5},
        {"12abc", 12},
        {"2147483647", 2147483647},
        {"-2147483648", -2147483647 - 1},
        {"2147483648", std::nullopt},
        {"abc", std::nullopt},
        {"", std::nullopt},
        {"-", std::nullopt},
        {"0x10", 0},
        {"\t\n9", 9},
        {"-1234567898", -1234567898},
    };
    for (const auto& [text, value] : cases) {
        EXPECT_EQ(parse_int(text), value) << '"' << text << '"';
    }
}

TEST(Handle, ColumnLettersAreTheWorksheets) {
    // Columns count from 0 and there is no zero letter: 26 one-letter names take 0 to 25, 676
    // two-letter names take 26 to 701, so 702 starts at "AAA".
    const std::pair<int, const char*> cases[] = {
        {0, "A"},    {25, "Z"},    {26, "AA"},   {27, "AB"},   {51, "AZ"},     {52, "BA"},
        {701, "ZZ"}, {702, "AAA"}, {703, "AAB"}, {728, "ABA"}, {18277, "ZZZ"}, {16383, "XFD"},
    };
    for (const auto& [column, letters] : cases) {
        EXPECT_EQ(column_letters(column), letters) << column;
    }
    // Up to ZZ the classic rule: the c/26 letter (if any), then the c%26 letter.
    for (int c = 0; c <= 701; ++c) {
        std::string classic;
        // 64 is the code just before 'A', so a quotient of 1 gives 'A': column 27 becomes "AB". At
        // 702 the quotient would be 27, past 'Z', which is why the loop ends at 701.
        if (c / 26 > 0) classic += static_cast<char>(c / 26 + 64);
        classic += static_cast<char>(c % 26 + 65);
        ASSERT_EQ(column_letters(c), classic) << c;
    }
    // Every column of a worksheet has letters of its own.
    std::set<std::string> seen;
    for (int c = 0; c <= 16383; ++c) {
        ASSERT_TRUE(seen.insert(column_letters(c)).second) << c;
    }
}

TEST(Handle, CellKeyTakesTheSheetFromItsSeventhDigit) {
    struct Case {
        int row;
        int column;
        std::uintptr_t sheet;
        const char* key;
    };
    // Row and column count from 0, while the key shows the row from 1. The sheet's first six
    // decimal digits are dropped and the rest kept as text, so 123456042 leaves "042" with its
    // zero. Exactly six digits leave nothing after the underscore. The last two rows need a 64-bit
    // uintptr_t.
    const Case cases[] = {
        {4, 2, 305419896, "C5_896"},
        {11, 27, 123456042, "AB12_042"},
        {2, 701, 987654896, "ZZ3_896"},
        {0, 702, 305419896, "AAA1_896"},
        {1048575, 16383, 305419896, "XFD1048576_896"},
        {0, 0, 123456, "A1_"},
        {0, 0, static_cast<std::uintptr_t>(140737488355328ULL), "A1_488355328"},
        {0, 0, static_cast<std::uintptr_t>(18446744073709551615ULL), "A1_44073709551615"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(cell_key(c.row, c.column, c.sheet), c.key) << c.key;
    }
    // Keys are text: case matters, and sheets agreeing from the seventh digit share keys.
    EXPECT_NE(cell_key(4, 2, 305419896), "c5_896");
    EXPECT_EQ(cell_key(4, 2, 111111896), cell_key(4, 2, 999999896));
}

TEST(Handle, ShortSheetIdentifierFailsLikeSubstr) {
    try {
        // Five digits end before the position where the tail starts, and substr throws for a start
        // beyond the end; a start exactly at the end, as with 123456, gives an empty text.
        cell_key(0, 0, 12345);
        ADD_FAILURE() << "no throw";
    } catch (const std::out_of_range& e) {
        EXPECT_NE(std::string(e.what()).find("substr"), std::string::npos) << e.what();
    }
}

TEST(Handle, CellKeysGrowByOneDigitOfTheSheetToTheWhole) {
    struct Case {
        std::uintptr_t sheet;
        std::vector<std::string> keys;
    };
    // Seven keys per sheet, dropping six leading digits down to none. The first equals the
    // cell_key result, and a zero that comes to the front stays, as in "C5_05419896".
    const Case cases[] = {
        {305419896, {"C5_896", "C5_9896", "C5_19896", "C5_419896", "C5_5419896", "C5_05419896", "C5_305419896"}},
        {12345678, {"C5_78", "C5_678", "C5_5678", "C5_45678", "C5_345678", "C5_2345678", "C5_12345678"}},
        {123456, {"C5_", "C5_6", "C5_56", "C5_456", "C5_3456", "C5_23456", "C5_123456"}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(cell_keys(4, 2, c.sheet), c.keys) << c.sheet;
    }
    // The whole identifier could still form a key, yet a sheet too short for the first key fails
    // the entire call.
    EXPECT_THROW(cell_keys(4, 2, 12345), std::out_of_range);
}

TEST(Handle, NonCellKey) { EXPECT_EQ(non_cell_key(), "@VBA_0_0"); }

namespace {

// Digits grouped in threes with a point, as many hosts' global locales do.
struct GroupedDigits : std::numpunct<char> {
    char do_decimal_point() const override { return ','; }
    char do_thousands_sep() const override { return '.'; }
    // The escape is a char of value 3, the group size, not the digit '3'.
    std::string do_grouping() const override { return "\3"; }
};

}  // namespace

// Keys and versions must not depend on the global locale the host chose.
TEST(Handle, TextsIgnoreTheGlobalLocale) {
    // The new locale owns the facet and deletes it with its last copy.
    const std::locale saved = std::locale::global(std::locale(std::locale::classic(), new GroupedDigits));
    const std::string key = cell_key(1048575, 2, 305419896);
    // A stream using this locale would take the point as a separator and read -1234; under classic
    // rules it stops there, at -1.
    const std::optional<int> version = parse_int("-1.234");
    // Restored before the checks, so that a failed one neither prints under nor leaves behind the
    // grouped locale.
    std::locale::global(saved);
    EXPECT_EQ(key, "C1048576_896");
    EXPECT_EQ(version, -1);
}
