/*
 * Names error codes and holds the text access of CellValue, whose variant keeps its text at index
 * 2.
 */
#include "host/cell_value.h"

namespace xlhost {

std::string error_name(ErrorCode code) {
    switch (code) {
        case ErrorCode::null_: return "#NULL!";
        case ErrorCode::div0: return "#DIV/0!";
        case ErrorCode::value: return "#VALUE!";
        case ErrorCode::ref: return "#REF!";
        case ErrorCode::name: return "#NAME?";
        case ErrorCode::num: return "#NUM!";
        case ErrorCode::na: return "#N/A";
        case ErrorCode::getting_data: return "#GETTING_DATA";
    }
    // Reached by a code outside the enumerators: 99 reads "#ERR99".
    return "#ERR" + std::to_string(int(code));
}

const std::string& CellValue::text() const {
    // Static, so the reference returned for a value that is not a text stays valid.
    static const std::string none;
    const std::string* t = std::get_if<2>(&held_);
    return t ? *t : none;
}

void CellValue::set_text(std::string_view t) {
    if (std::string* room = std::get_if<2>(&held_)) {
        room->assign(t);
    } else {
        held_.emplace<2>(t);
    }
}

}  // namespace xlhost
