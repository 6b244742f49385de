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

}  // namespace korvel_sheet
