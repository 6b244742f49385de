// PlotMessages: what gnuplot said, shown in the sheet.
#include <random>

#include "addin/addin_texts.h"
#include "addin/argument_rules.h"
#include "addin/cell_text_fit.h"
#include "addin/worksheet_frame.h"
#include "addin/worksheet_function.h"
#include "engine/korvel_export.h"
#include "engine/user_texts.h"
#include "registry/plot_registry.h"

namespace KORVEL {

namespace {

// The first word of the lines the workbook runner has gnuplot print between
// calls, so that it can tell which call caused which message; empty until
// the runner asks for it, as always in Excel.
std::string& runner_marker_stem() {
    static std::string stem;
    return stem;
}

// The text without the runner's marker lines: a PlotMessages cell shows
// gnuplot's messages, not the runner's bookkeeping.
std::string without_runner_markers(const std::string& text) {
    const std::string& stem = runner_marker_stem();
    if (stem.empty() || text.find(stem) == std::string::npos) {
        return text;
    }
    std::string kept;
    std::size_t begin = 0;
    while (begin < text.size()) {
        std::size_t end = text.find('\n', begin);
        end = end == std::string::npos ? text.size() : end + 1;
        const std::size_t at = text.find(stem, begin);
        if (at == std::string::npos || at >= end) {
            kept.append(text, begin, end - begin);
        } else if (at > begin) {
            // Output without a line end before the marker keeps its place.
            kept.append(text, begin, at - begin);
        }
        begin = end;
    }
    return kept;
}

// gnuplot's messages since the last call, cut to what a cell holds; it
// works on an ended plot too, which shows its last words. The version stays.
std::string plot_messages(const xlkit::XlfOper& handle_arg) {
    const std::string handle = required_text(handle_arg, no_handle_error);
    const ResolvedHandle target = plot_registry().resolve_handle(handle, plot_not_found_error);
    return fit_lines_to_cell(without_runner_markers(target.entry->core->messages()),
                             xlkit::XlfExcel::instance().excel12());
}

}  // namespace

}  // namespace KORVEL

KORVEL_WORKSHEET_FUNCTION(xlPlotMessages, plot_messages, "PlotMessages", help::plot_messages, help::category,
                          (handle, help::handle_optional));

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

// For the workbook runner: how the plot a handle names has ended ("exit
// status 1; <its last error line>"), empty while its gnuplot runs.
extern "C" KORVEL_API const char* korvel_plot_end_reason(const char* handle) {
    static std::string text;
    return runner_text(handle, text, &KORVEL::PlotCore::end_reason);
}

// For the workbook runner: the first word of its marker lines, made once
// and hard to guess, so that no line of gnuplot's own is taken for one.
extern "C" KORVEL_API const char* korvel_runner_marker_stem() {
    std::string& stem = KORVEL::runner_marker_stem();
    if (stem.empty()) {
        std::random_device random;
        std::mt19937_64 bits((std::uint64_t(random()) << 32) ^ random());
        static constexpr char digits[] = "0123456789abcdef";
        stem = "korvel-sheet-mark-";
        for (int i = 0; i < 24; ++i) {
            stem += digits[bits() % 16];
        }
    }
    return stem.c_str();
}

// For the workbook runner: has the plot's gnuplot print "<stem> <serial>"
// on its error output after all it was sent, without waiting for it. Sent
// only where gnuplot reads commands: the input state, empty when the marker
// went, else why it did not; null when the handle names no plot.
extern "C" KORVEL_API const char* korvel_plot_send_marker(const char* handle, unsigned long serial) {
    static std::string text;
    try {
        const KORVEL::ResolvedHandle target =
            KORVEL::plot_registry().resolve_handle(handle != nullptr ? handle : "", "");
        KORVEL::PlotCore& core = *target.entry->core;
        text = core.input_state();
        if (text.empty() && core.holding()) {
            text = KORVEL::reading_inline_data_state;
        }
        if (text.empty() && !core.end_reason().empty()) {
            text = core.end_reason();
        }
        if (text.empty()) {
            core.command("printerr \"" + std::string(korvel_runner_marker_stem()) + " " + std::to_string(serial) +
                         "\"");
        }
        return text.c_str();
    } catch (...) {
        return nullptr;
    }
}
