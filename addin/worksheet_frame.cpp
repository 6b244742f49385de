#include "addin/worksheet_frame.h"

#include <exception>

namespace KORVEL {

namespace {

// Results are built for the interface Excel called through.
int excel_version() { return xlkit::XlfExcel::instance().version(); }

LPXLFOPER value_error() noexcept {
    try {
        return xlkit::error_result(xl::xlerrValue, excel_version());
    } catch (...) {
        // Not even a small result could be made: the cell shows #NUM!.
        return nullptr;
    }
}

}  // namespace

LPXLFOPER text_value(const std::string& text) noexcept {
    try {
        return xlkit::text_result(text, excel_version());
    } catch (...) {
        return value_error();
    }
}

LPXLFOPER value_of_current_exception() noexcept {
    try {
        throw;
    } catch (const xlkit::XlfException&) {
        return nullptr;
    } catch (const std::exception& error) {
        return text_value(error.what());
    } catch (const std::string& text) {
        return text_value(text);
    } catch (const char* text) {
        return text_value(text == nullptr ? "" : text);
    } catch (const xlkit::CellMatrix& matrix) {
        // Nothing throws one today: every body returns one cell's text (a
        // handle, a folder, gnuplot's messages cut to fit one cell), and
        // what fails throws a text or one of the kit's exceptions. The frame
        // takes only a text as a body's return value, so a body that gives a
        // block of cells throws the block, and it lands here.
        try {
            return xlkit::matrix_result(matrix, excel_version());
        } catch (...) {
            return value_error();
        }
    } catch (...) {
        return value_error();
    }
}

}  // namespace KORVEL
