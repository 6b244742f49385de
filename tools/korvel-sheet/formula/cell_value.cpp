/*
 * Turns values into what a cell shows: shown_value reduces a function's result to one CellValue,
 * and display_text writes a CellValue as text.
 */
#include "tools/korvel-sheet/formula/cell_value.h"

#include "tools/korvel-sheet/formula/number_format.h"

namespace korvel_sheet {

std::string display_text(const CellValue& v) {
    switch (v.kind()) {
        case CellValue::Kind::empty: return "";
        case CellValue::Kind::number: return general_text(v.number());
        case CellValue::Kind::text: return v.text();
        case CellValue::Kind::boolean: return v.boolean() ? "TRUE" : "FALSE";
        case CellValue::Kind::error: return error_text(v.error());
    }
    return "";
}

CellValue shown_value(const xlhost::Value& v) {
    // Tested before the shape, so a null result gives #NUM! whatever its shape.
    if (v.null_result()) return CellValue::make_error(ErrorCode::num);
    switch (v.shape()) {
        case xlhost::Value::Shape::missing: return CellValue{};
        // The first cell goes through the same checks, so an unlisted error code inside an array
        // also becomes #VALUE!.
        case xlhost::Value::Shape::array: return shown_value(v.cell(0));
        case xlhost::Value::Shape::scalar: break;
    }
    if (v.kind() != xlhost::Value::Kind::error) return v.scalar();
    for (ErrorCode e : error_codes)
        if (e == v.scalar().error()) return v.scalar();
    return CellValue::make_error(ErrorCode::value);
}

}  // namespace korvel_sheet
