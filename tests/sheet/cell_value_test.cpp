// korvel-sheet's own reading of the emulator's values: what a CSV field
// shows, and what a cell shows for a function's result.
#include <gtest/gtest.h>

#include <vector>

#include "tools/korvel-sheet/formula/cell_value.h"

using namespace korvel_sheet;
using xlhost::Value;

namespace {

TEST(SheetCellValue, FieldsShowAsACsvOfExcelsWouldHoldThem) {
    const std::vector<std::pair<CellValue, const char*>> cases = {
        {CellValue{}, ""},
        {CellValue::make_number(0.1 + 0.2), "0.3"},
        {CellValue::make_number(1e21), "1E+21"},
        {CellValue::make_text("a,b"), "a,b"},
        {CellValue::make_boolean(false), "FALSE"},
        {CellValue::make_error(ErrorCode::div0), "#DIV/0!"},
    };
    for (const auto& [value, shown] : cases) EXPECT_EQ(display_text(value), shown);
}

TEST(SheetCellValue, AResultShowsAsOneCell) {
    const std::vector<std::pair<Value, CellValue>> cases = {
        {Value::missing(), CellValue{}},
        {Value::nil(), CellValue{}},
        {Value::text("P@A1_896@0"), CellValue::make_text("P@A1_896@0")},
        {Value::error(42), CellValue::make_error(ErrorCode::na)},
        // An error a worksheet cannot write reads as #VALUE!, at the top or in an array.
        {Value::error(43), CellValue::make_error(ErrorCode::value)},
        {Value::column({Value::error(99), Value::number(1)}), CellValue::make_error(ErrorCode::value)},
        {Value::null_result_error(36), CellValue::make_error(ErrorCode::num)},
        {Value::numbers_array(1, 2, {2.5, 3}), CellValue::make_number(2.5)},
        {Value::row({Value::boolean(true), Value::text("x")}), CellValue::make_boolean(true)},
    };
    for (const auto& [result, shown] : cases) EXPECT_EQ(shown_value(result), shown) << result.describe();
}

}  // namespace
