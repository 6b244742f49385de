// The emulator's values on their own: the scalar cell value that korvel-sheet
// shares, and the Value built on it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/cell_value.h"
#include "host/value.h"

namespace {

using xlhost::CellValue;
using xlhost::ErrorCode;
using xlhost::HostError;
using xlhost::Value;

TEST(HostCellValue, ErrorsReadAsExcelShowsThem) {
    struct Case {
        int code;
        const char* shown;
    };
    for (const Case& c :
         {Case{0, "#NULL!"}, Case{7, "#DIV/0!"}, Case{15, "#VALUE!"}, Case{23, "#REF!"}, Case{29, "#NAME?"},
          Case{36, "#NUM!"}, Case{42, "#N/A"}, Case{43, "#GETTING_DATA"}, Case{99, "#ERR99"}}) {
        EXPECT_EQ(xlhost::error_name(ErrorCode(c.code)), c.shown);
        EXPECT_EQ(Value::error(c.code).describe(), c.shown);
        EXPECT_EQ(Value::error(c.code).error_code(), c.code);
    }
}

// Each accessor reads its own kind; on any other it reads the default, as
// the sheet's rules read a cell that holds something else.
TEST(HostCellValue, EachKindReadsItsOwnFieldAndDefaultsElsewhere) {
    struct Case {
        CellValue v;
        CellValue::Kind kind;
        double number;
        std::string text;
        bool boolean;
        ErrorCode error;
    };
    const std::vector<Case> cases = {
        {CellValue{}, CellValue::Kind::empty, 0, "", false, ErrorCode::value},
        {CellValue::make_number(-2.5), CellValue::Kind::number, -2.5, "", false, ErrorCode::value},
        {CellValue::make_text("1.5"), CellValue::Kind::text, 0, "1.5", false, ErrorCode::value},
        {CellValue::make_boolean(true), CellValue::Kind::boolean, 0, "", true, ErrorCode::value},
        {CellValue::make_error(ErrorCode::na), CellValue::Kind::error, 0, "", false, ErrorCode::na},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.kind));
        EXPECT_EQ(c.v.kind(), c.kind);
        EXPECT_EQ(c.v.number(), c.number);
        EXPECT_EQ(c.v.text(), c.text);
        EXPECT_EQ(c.v.boolean(), c.boolean);
        EXPECT_EQ(c.v.error(), c.error);
    }
}

// Values of different kinds never compare equal, even where their readings
// agree (0, "", FALSE and an empty cell all read as nothing).
TEST(HostCellValue, EqualOnlyInKindAndContent) {
    const std::vector<CellValue> values = {
        CellValue{},
        CellValue::make_number(0),
        CellValue::make_number(1),
        CellValue::make_text(""),
        CellValue::make_text("0"),
        CellValue::make_boolean(false),
        CellValue::make_boolean(true),
        CellValue::make_error(ErrorCode::null_),
        CellValue::make_error(ErrorCode::value),
    };
    for (size_t i = 0; i < values.size(); ++i) {
        for (size_t j = 0; j < values.size(); ++j) {
            EXPECT_EQ(values[i] == values[j], i == j) << i << " against " << j;
            EXPECT_EQ(Value::of(values[i]) == Value::of(values[j]), i == j) << i << " against " << j;
        }
    }
}

TEST(HostCellValue, ANewTextReusesTheRoomOfTheLastOne) {
    CellValue v = CellValue::make_text(std::string(200, 'x'));
    const char* room = v.text().data();
    v.set_text("short");
    EXPECT_EQ(v.text(), "short");
    EXPECT_EQ(v.text().data(), room);
    v.set_number(3);
    EXPECT_EQ(v, CellValue::make_number(3));
    v.set_text("again");
    EXPECT_EQ(v, CellValue::make_text("again"));
    v.clear();
    EXPECT_EQ(v, CellValue{});
}

TEST(HostValue, ScalarsTakeTheirKindFromTheCellValue) {
    EXPECT_EQ(Value::nil().kind(), Value::Kind::nil);
    EXPECT_EQ(Value::nil(), Value::of(CellValue{}));
    EXPECT_EQ(Value::number(2), Value::of(CellValue::make_number(2)));
    EXPECT_EQ(Value::text("a").kind(), Value::Kind::text);
    EXPECT_EQ(Value::boolean(false).kind(), Value::Kind::boolean);
    EXPECT_EQ(Value::missing().kind(), Value::Kind::missing);
    EXPECT_NE(Value::missing(), Value::nil());
    // A null result is an error of its own: shown as #NUM!, yet not a #NUM! returned.
    const Value null = Value::null_result_error(36);
    EXPECT_TRUE(null.null_result());
    EXPECT_EQ(null.kind(), Value::Kind::error);
    EXPECT_NE(null, Value::error(36));
    EXPECT_EQ(null.describe(), "null (#NUM!)");
}

TEST(HostValue, AnArrayReadsTheSameHeldEitherWay) {
    const Value numbers = Value::numbers_array(2, 2, {1, 2, 3, 4});
    const Value general = Value::array(2, 2, {Value::number(1), Value::number(2), Value::number(3), Value::number(4)});
    EXPECT_TRUE(general.numbers().empty());
    EXPECT_TRUE(numbers.cells().empty());
    EXPECT_EQ(numbers, general);
    EXPECT_EQ(numbers.describe(), "{1,2;3,4}");
    EXPECT_NE(numbers, Value::numbers_array(4, 1, {1, 2, 3, 4}));
    EXPECT_EQ(numbers.cell_value(3), CellValue::make_number(4));
    EXPECT_EQ(general.cell(2), Value::number(3));
    EXPECT_THROW(numbers.cell(4), HostError);
    // An omitted cell of an array has no value of its own: it reads as empty.
    EXPECT_EQ(Value::row({Value::missing(), Value::text("t")}).cell(0), Value::nil());
    EXPECT_THROW(Value::row({Value::number(1), numbers}), HostError);
    EXPECT_THROW(Value::array(2, 2, {Value::number(1)}), HostError);
    EXPECT_THROW(Value::numbers_array(0, 0, {}), HostError);
}

}  // namespace
