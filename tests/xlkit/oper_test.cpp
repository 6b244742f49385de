// The value type alone: values of both versions laid out as Excel passes
// them, read without any binding to Excel.
#include <gtest/gtest.h>

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "tests/support/oper_values.h"
#include "xlkit/xl_types.h"
#include "xlkit/xlf_oper.h"

using namespace KORVEL::xlkit;

namespace {

using korvel_test::Values;

// What a value says of itself, in one line, e.g. "nil" or "number 2.5".
std::string described(const XlfOper& v) {
    // Kinds come first, joined by "+", then each reading with a space before it. A value that
    // answers to no kind therefore starts with a space: the number 2.5 gives " number 2.500000",
    // since std::to_string writes six decimals.
    std::string kinds;
    // The "+" is written only once a kind stands before it, so a single kind reads "error" and two
    // read "error+na".
    auto add = [&](bool is, const char* name) {
        if (is) kinds += std::string(kinds.empty() ? "" : "+") + name;
    };
    add(v.is_missing(), "missing");
    add(v.is_nil(), "nil");
    add(v.is_ref(), "ref");
    add(v.is_sheet_ref(), "sheet-ref");
    add(v.is_error(), "error");
    add(v.is_not_available(), "na");
    add(v.is_text(), "text");
    add(v.is_array(), "array");
    // Every reader is tried whatever the kinds said, so a value that reads as two things at once,
    // such as a boolean that also gives a number, shows both and fails the comparison.
    if (auto t = v.read_text()) kinds += " text '" + *t + "'";
    if (auto n = v.read_number()) kinds += " number " + std::to_string(*n);
    if (auto b = v.read_bool()) kinds += *b ? " true" : " false";
    if (auto r = v.read_ref()) {
        // The order is sheet, then rows, then columns: 896:4-6:2-3 is sheet id 896, rows 4 to 6,
        // columns 2 to 3.
        kinds += " ref " + std::to_string(r->sheet_id) + ":" + std::to_string(r->row_first) + "-" +
                 std::to_string(r->row_last) + ":" + std::to_string(r->col_first) + "-" + std::to_string(r->col_last);
    }
    return kinds;
}

// The type parameter is the raw layout, so each TYPED_TEST below runs once per layout and takes
// the matching version number from Values.
template <class Oper>
class OperReads : public ::testing::Test {};
using BothVersions = ::testing::Types<xl::XLOPER, xl::XLOPER12>;
TYPED_TEST_SUITE(OperReads, BothVersions);

TYPED_TEST(OperReads, EachKindReadsAsItselfAndNothingElse) {
    Values<TypeParam> make;
    constexpr int version = Values<TypeParam>::version;
    struct Case {
        TypeParam op;
        std::string expected;
    };
    // Plain numbers and booleans answer to no kind predicate, hence the leading space in what is
    // expected of them. The flow type matches neither a predicate nor a reader and gives an empty
    // line. The xltypeSRef value is a reference by kind, yet read_ref is expected to return
    // nothing for it, so no cells follow.
    const std::vector<Case> cases = {
        {make.number(2.5), " number 2.500000"},
        {make.integer(-7), " number -7.000000"},
        {make.boolean(true), " true"},
        {make.boolean(false), " false"},
        {make.text("abc"), "text text 'abc'"},
        {make.text(""), "text text ''"},
        // Excel's memory bits do not change what the value is.
        {make.text("owned", xl::xlbitXLFree), "text text 'owned'"},
        {make.error(xl::xlerrNA), "error+na"},
        {make.error(xl::xlerrValue), "error"},
        {Values<TypeParam>::of_type(xl::xltypeNil), "nil"},
        {Values<TypeParam>::of_type(xl::xltypeMissing), "missing"},
        {Values<TypeParam>::of_type(xl::xltypeSRef), "ref+sheet-ref"},
        {make.reference(896, 4, 6, 2, 3), "ref ref 896:4-6:2-3"},
        // A reference without areas names no cells to read.
        {make.reference(896, 0, 0, 0, 0, 0), "ref"},
        {Values<TypeParam>::of_type(xl::xltypeFlow), ""},
    };
    for (const Case& c : cases) {
        // The case is const, so a local copy supplies a plain value to point at.
        TypeParam op = c.op;
        const XlfOper value(&op, version);
        EXPECT_EQ(value.version(), version);
        EXPECT_EQ(described(value), c.expected) << "type " << op.xltype;
    }
}

TYPED_TEST(OperReads, AnArrayLendsItsCellsWithItsVersion) {
    Values<TypeParam> make;
    constexpr int version = Values<TypeParam>::version;
    // Six cells of mixed kinds in two rows of three, so that an error in the cell stride or in the
    // version handed to a cell would show in the descriptions below.
    TypeParam op = make.array({make.number(1), make.text("x"), Values<TypeParam>::of_type(xl::xltypeNil),
                               make.error(xl::xlerrNA), make.boolean(true), make.integer(3)},
                              2, 3);
    const XlfOper value(&op, version);
    ASSERT_TRUE(value.is_array());
    EXPECT_EQ(value.rows(), 2u);
    EXPECT_EQ(value.columns(), 3u);
    std::vector<std::string> cells;
    // Cells are addressed by one flat index below rows times columns, here 0 to 5, in the order
    // they were given to make.array.
    for (std::size_t i = 0; i < 6; ++i) {
        const XlfOper cell = value.cell(i);
        EXPECT_EQ(cell.version(), version);
        cells.push_back(described(cell));
    }
    EXPECT_EQ(cells, (std::vector<std::string>{" number 1.000000", "text text 'x'", "nil", "error+na", " true",
                                               " number 3.000000"}));
    // Values that are not arrays have no shape.
    TypeParam number = make.number(1);
    // Zero rows and columns, rather than a 1 by 1 shape, are what a caller gets for a single
    // value.
    EXPECT_EQ(XlfOper(&number, version).rows(), 0u);
    EXPECT_EQ(XlfOper(&number, version).columns(), 0u);
}

TYPED_TEST(OperReads, RunsOfPlainNumbersAreReadInOnePass) {
    Values<TypeParam> make;
    // An integer is a number, but not a plain one: the run stops at it too.
    TypeParam op = make.array(
        {make.number(1.5), make.number(-2), make.text("x"), make.number(4), make.integer(5), make.number(6)}, 6, 1);
    // append_numbers takes the index to start from and returns the index where the run stopped,
    // which is the first cell it did not append or the cell count.
    const XlfOper value(&op, Values<TypeParam>::version);
    std::vector<double> out;
    // From 0 it appends 1.5 and -2 and stops at the text in cell 2. Starting on that text appends
    // nothing and returns 2 again, so a caller must step over the cell itself to get on.
    EXPECT_EQ(value.append_numbers(0, out), 2u);
    EXPECT_EQ(value.append_numbers(2, out), 2u);
    // From 3 only the 4 is taken, as cell 4 is an integer. From 5 the 6 is taken and the run ends
    // at the cell count.
    EXPECT_EQ(value.append_numbers(3, out), 4u);
    EXPECT_EQ(value.append_numbers(5, out), 6u);
    // Starting at the end is allowed and appends nothing.
    EXPECT_EQ(value.append_numbers(6, out), 6u);
    // The calls share one vector, which shows that each appends and none clears what was there.
    EXPECT_EQ(out, (std::vector<double>{1.5, -2, 4, 6}));
}

TYPED_TEST(OperReads, ATextWithoutCharactersIsRefusedWhenRead) {
    TypeParam op = Values<TypeParam>::of_type(xl::xltypeStr);
    const XlfOper value(&op, Values<TypeParam>::version);
    // The kind is judged without touching the characters, so is_text holds even where reading must
    // fail.
    EXPECT_TRUE(value.is_text());
    try {
        value.read_text();
        // FAIL records the failure and returns from the test; it does not throw a runtime_error,
        // so the handler below cannot swallow it.
        FAIL() << "a text without characters was read";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "text without characters");
    }
}

TYPED_TEST(OperReads, KitBuiltValuesHoldTheirOwnStorageOfTheirVersion) {
    constexpr int version = Values<TypeParam>::version;
    struct Case {
        XlfOper value;
        xl::DWORD type;
        std::string expected;
    };
    // Filled by push_back, which moves each case in; a braced list would have to copy the values.
    std::vector<Case> cases;
    cases.push_back({XlfOper::number(0.25, version), xl::xltypeNum, " number 0.250000"});
    cases.push_back({XlfOper::integer(16, version), xl::xltypeInt, " number 16.000000"});
    cases.push_back({XlfOper::missing(version), xl::xltypeMissing, "missing"});
    cases.push_back({XlfOper::text("register me", version), xl::xltypeStr, "text text 'register me'"});
    // Cut to the limit asked for, and to the version's longest text at most.
    cases.push_back({XlfOper::text("abcdef", version, 3), xl::xltypeStr, "text text 'abc'"});
    // A limit of 0 is a real limit and still yields a text, not an omitted value.
    cases.push_back({XlfOper::text("", version, 0), xl::xltypeStr, "text text ''"});
    for (const Case& c : cases) {
        EXPECT_EQ(c.value.version(), version);
        EXPECT_EQ(described(c.value), c.expected);
        // The layout is the version's: the type word sits where Excel reads it.
        EXPECT_EQ(static_cast<const TypeParam*>(c.value.get())->xltype, c.type);
    }
    // 40000 characters exceed both limits. An XLOPER string carries its length in one byte, hence
    // 255 for version 4.
    const std::string longest(40000, 'y');
    const XlfOper cut = XlfOper::text(longest, version);
    const std::size_t limit = version == 12 ? 32767 : 255;
    EXPECT_EQ(cut.read_text()->size(), limit);
}

TEST(XlfOper, MovingTakesTheValueAndLeavesAnOmittedOne) {
    XlfOper built = XlfOper::text("kept", 12);
    const void* raw = built.get();
    XlfOper moved(std::move(built));
    // The same address before and after shows that the storage changed hands and the text was not
    // copied.
    EXPECT_EQ(moved.get(), raw);
    EXPECT_EQ(*moved.read_text(), "kept");
    // The source stays usable after the move: it reads as missing, with version 0 because it no
    // longer has a layout.
    EXPECT_TRUE(built.is_missing());
    EXPECT_EQ(built.version(), 0);

    // The target starts with a value of the other version, so the assignment has to replace the
    // version along with the storage.
    XlfOper other = XlfOper::number(1, 4);
    other = std::move(moved);
    EXPECT_EQ(other.version(), 12);
    EXPECT_EQ(*other.read_text(), "kept");

    // The storage-less omitted value reads as nothing at all.
    const XlfOper omitted;
    EXPECT_TRUE(omitted.is_missing());
    EXPECT_FALSE(omitted.is_nil() || omitted.is_ref() || omitted.is_error() || omitted.is_text() || omitted.is_array());
    EXPECT_FALSE(omitted.read_text() || omitted.read_number() || omitted.read_bool() || omitted.read_ref());
}

TEST(XlfOper, AValueIsReadByItsOwnVersionWhateverElseRuns) {
    // The same bytes mean different things to the two layouts: each value
    // reads by the version it was given, not by a process-wide one.
    xl::XLOPER12 v12{};
    // Both values are alive together and read alternately, so a version kept in shared state would
    // misread one of them.
    v12.xltype = xl::xltypeNum;
    v12.val.num = 12;
    xl::XLOPER v4{};
    v4.xltype = xl::xltypeBool;
    v4.val.xbool = 1;
    const XlfOper a(&v12, 12);
    const XlfOper b(&v4, 4);
    EXPECT_EQ(a.read_number(), std::optional<double>(12));
    EXPECT_EQ(b.read_bool(), std::optional<bool>(true));
    // Any version other than 12 reads an XLOPER.
    EXPECT_EQ(XlfOper(&v4, 0).version(), 4);
    EXPECT_EQ(XlfOper(&v4, 0).read_bool(), std::optional<bool>(true));
}

}  // namespace
