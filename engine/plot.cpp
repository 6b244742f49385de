#include "engine/korvel.h"

#include "engine/gnuplot_process.h"
#include "engine/paths.h"
#include "engine/pipe_output.h"
#include "engine/text_or_empty.h"
#include "engine/text_routines.h"

namespace KORVEL {

Plot::Plot(const bool& keep, const int& width, const int& height)
    : pipe(nullptr), keep(keep), process(std::make_shared<GnuplotProcess>(keep)) {
    if (!process->started()) {
        return;
    }
    send_line(process.get(), "set output");
    // The terminal line and the bind line leave in one write, as they did
    // when the terminal line waited in the stream for the bind line's flush.
    send_line(process.get(), "set terminal wxt 0 size " + to_text(width) + "," + to_text(height) + "\nbind 5 load " +
                                 gnuplot_string_literal(mouse_script_path()));
    send_line(process.get(), "set key box lt rgb \"black\" lw 1");
}

Plot::Plot(const Plot& other) = default;
Plot& Plot::operator=(const Plot& other) = default;
Plot::~Plot() = default;

// The stream is fetched when first asked for, not at the start: Korvel's
// own writes do not need it.
FILE* Plot::get_FILE() {
    if (pipe == nullptr && process) {
        pipe = process->input();
    }
    return pipe;
}

std::string Plot::end_reason() { return process ? process->end_reason() : std::string(); }

Plot& Plot::command(const char* text) {
    send_line(process.get(), text_or_empty(text));
    return *this;
}

Plot& Plot::command_cd(const char* text) {
    command(text);
    set_current_dir();
    return *this;
}

}  // namespace KORVEL
