#ifndef KORVEL_ADDIN_WORKSHEET_FRAME_H
#define KORVEL_ADDIN_WORKSHEET_FRAME_H

// The one frame every worksheet function runs in: it frees what the previous
// call handed to Excel, answers the function wizard, runs the body and turns
// whatever the body throws into the cell's value. Bodies throw freely; no
// exception leaves the frame.

#include <array>
#include <string>
#include <tuple>
#include <utility>

#include "addin/addin_texts.h"
#include "xlkit/xlkit.h"

namespace KORVEL {

// The cell's value for the exception now being handled, by the first match
// of: kit exception -> null; std::exception -> its message; std::string or
// const char* error text -> the text; xlkit::CellMatrix -> that array; anything
// else -> #VALUE!. Call only inside a catch block.
LPXLFOPER value_of_current_exception() noexcept;

// The text as a result for Excel; #VALUE! (or null) if even that fails.
LPXLFOPER text_value(const std::string& text) noexcept;

// Runs body(arguments...) in the frame and returns the cell's value. The
// body takes one const xlkit::XlfOper& per argument and returns the cell's
// text. The arguments are Excel's, borrowed: nothing to give back.
template <class Body, class... Raw>
LPXLFOPER worksheet_frame(Body&& body, Raw... raw) noexcept {
    xlkit::XlfExcel& excel = xlkit::XlfExcel::instance();
    // First and outside the error handling: the previous call's results go.
    excel.free_memory();
    const int version = excel.version();
    const std::array<xlkit::XlfOper, sizeof...(Raw)> arguments{xlkit::XlfOper(static_cast<LPXLFOPER>(raw), version)...};
    LPXLFOPER result = nullptr;
    try {
        if (excel.is_called_by_function_wizard()) {
            result = xlkit::text_result(function_wizard_text, version);
        } else {
            result = xlkit::text_result(std::apply(body, arguments), version);
        }
    } catch (...) {
        result = value_of_current_exception();
    }
    return result;
}

}  // namespace KORVEL

#endif
