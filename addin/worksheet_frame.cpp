#include "addin/worksheet_frame.h"

#include <exception>

namespace KORVEL {

namespace {

LPXLFOPER value_error() noexcept {
    try {
        return XlfOper::error_result(xl::xlerrValue);
    } catch (...) {
        // Not even a small result could be made: the cell shows #NUM!.
        return nullptr;
    }
}

}  // namespace

LPXLFOPER text_value(const std::string& text) noexcept {
    try {
        return XlfOper::text_result(text);
    } catch (...) {
        return value_error();
    }
}

LPXLFOPER value_of_current_exception() noexcept {
    try {
        throw;
    } catch (const XlfException&) {
        return nullptr;
    } catch (const std::exception& error) {
        return text_value(error.what());
    } catch (const std::string& text) {
        return text_value(text);
    } catch (const char* text) {
        return text_value(text == nullptr ? "" : text);
    } catch (const CellMatrix& matrix) {
        try {
            return XlfOper::matrix_result(matrix);
        } catch (...) {
            return value_error();
        }
    } catch (...) {
        return value_error();
    }
}

}  // namespace KORVEL
