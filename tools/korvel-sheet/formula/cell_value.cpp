#include "tools/korvel-sheet/formula/cell_value.h"

#include "tools/korvel-sheet/formula/number_format.h"

namespace korvel_sheet {

std::string error_text(ErrorCode code) {
    switch (code) {
        case ErrorCode::null_: return "#NULL!";
        case ErrorCode::div0: return "#DIV/0!";
        case ErrorCode::value: return "#VALUE!";
        case ErrorCode::ref: return "#REF!";
        case ErrorCode::name: return "#NAME?";
        case ErrorCode::num: return "#NUM!";
        case ErrorCode::na: return "#N/A";
    }
    return "#VALUE!";
}

CellValue CellValue::make_number(double n) {
    CellValue v;
    v.kind = Kind::number;
    v.number = n;
    return v;
}

CellValue CellValue::make_text(std::string t) {
    CellValue v;
    v.kind = Kind::text;
    v.text = std::move(t);
    return v;
}

CellValue CellValue::make_boolean(bool b) {
    CellValue v;
    v.kind = Kind::boolean;
    v.boolean = b;
    return v;
}

CellValue CellValue::make_error(ErrorCode e) {
    CellValue v;
    v.kind = Kind::error;
    v.error = e;
    return v;
}

bool operator==(const CellValue& a, const CellValue& b) {
    if (a.kind != b.kind) return false;
    switch (a.kind) {
        case CellValue::Kind::empty: return true;
        case CellValue::Kind::number: return a.number == b.number;
        case CellValue::Kind::text: return a.text == b.text;
        case CellValue::Kind::boolean: return a.boolean == b.boolean;
        case CellValue::Kind::error: return a.error == b.error;
    }
    return false;
}

std::string display_text(const CellValue& v) {
    switch (v.kind) {
        case CellValue::Kind::empty: return "";
        case CellValue::Kind::number: return general_text(v.number);
        case CellValue::Kind::text: return v.text;
        case CellValue::Kind::boolean: return v.boolean ? "TRUE" : "FALSE";
        case CellValue::Kind::error: return error_text(v.error);
    }
    return "";
}

}  // namespace korvel_sheet
