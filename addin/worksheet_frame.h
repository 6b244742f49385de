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

#include "engine/user_texts.h"
#include "xlkit/xlkit.h"

namespace KORVEL {

// The cell's value for the exception now being handled, by the first match
// of: kit exception -> null; std::exception -> its message; std::string or
// const char* error text -> the text; CellMatrix -> that array; anything
// else -> #VALUE!. Call only inside a catch block.
LPXLFOPER value_of_current_exception() noexcept;

// The text as a result for Excel; #VALUE! (or null) if even that fails.
LPXLFOPER text_value(const std::string& text) noexcept;

// Runs body(arguments...) in the frame and returns the cell's value. The
// body takes one const XlfOper& per argument and returns the cell's text.
template <class Body, class... Raw>
LPXLFOPER worksheet_frame(Body&& body, Raw... raw) noexcept {
    // First and outside the error handling: the previous call's results go.
    XlfExcel::instance().free_memory();
    std::array<XlfOper, sizeof...(Raw)> arguments{XlfOper(static_cast<LPXLFOPER>(raw))...};
    LPXLFOPER result = nullptr;
    try {
        if (XlfExcel::instance().is_called_by_function_wizard()) {
            result = XlfOper::text_result(function_wizard_text);
        } else {
            result = XlfOper::text_result(std::apply(body, std::as_const(arguments)));
        }
    } catch (...) {
        result = value_of_current_exception();
    }
    for (XlfOper& argument : arguments) {
        argument.release();
    }
    return result;
}

}  // namespace KORVEL

#endif
