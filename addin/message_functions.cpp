// PlotMessages: what gnuplot said, shown in the sheet.
#include "addin/argument_rules.h"
#include "addin/cell_text_fit.h"
#include "addin/worksheet_frame.h"
#include "addin/worksheet_functions.h"
#include "engine/korvel_export.h"
#include "engine/user_texts.h"
#include "registry/plot_registry.h"

namespace KORVEL {

namespace {

// gnuplot's messages since the last call, cut to what a cell holds; it
// works on an ended plot too, which shows its last words. The version stays.
std::string plot_messages(const xlkit::XlfOper& handle_arg) {
    const std::string handle = required_text(handle_arg, no_handle_error);
    const ResolvedHandle target = plot_registry().resolve_handle(handle, plot_not_found_error);
    return fit_lines_to_cell(target.entry->core->messages(), xlkit::XlfExcel::instance().excel12());
}

}  // namespace

}  // namespace KORVEL

XLL_EXPORT LPXLFOPER XLL_STDCALL xlPlotMessages(LPXLFOPER handle) {
    return KORVEL::worksheet_frame(KORVEL::plot_messages, handle);
}

namespace {

// What read gives for the session that handle names, kept in text until the
// next call; null when the handle names no plot. Never throws: the runner
// calls from outside any worksheet function.
const char* runner_text(const char* handle, std::string& text, std::string (KORVEL::PlotCore::*read)()) {
    try {
        const KORVEL::ResolvedHandle target =
            KORVEL::plot_registry().resolve_handle(handle != nullptr ? handle : "", "");
        text = (*target.entry->core.*read)();
        return text.c_str();
    } catch (...) {
        return nullptr;
    }
}

}  // namespace

// For the workbook runner: the messages of the plot a handle names, without
// taking them from the workbook's own PlotMessages cells.
extern "C" KORVEL_API const char* korvel_peek_plot_messages(const char* handle) {
    static std::string text;
    return runner_text(handle, text, &KORVEL::PlotCore::peek_messages);
}

// For the workbook runner: why Korvel's own lines cannot go to the plot a
// handle names now (empty when they can), as Plot::input_state() says it.
extern "C" KORVEL_API const char* korvel_plot_input_state(const char* handle) {
    static std::string text;
    return runner_text(handle, text, &KORVEL::PlotCore::input_state);
}
