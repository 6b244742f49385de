#include "engine/korvel.h"

#include "engine/paths.h"
#include "engine/pipe_output.h"
#include "engine/text_routines.h"
#include "platform/process_pipe.h"
#include "platform/quiet_pipe.h"

namespace KORVEL {

namespace {

// Starts path_exe (with " -persist" when keep is set) with a pipe to its input.
std::FILE* open_gnuplot_pipe(bool keep) {
    std::string command_line = get_path_exe();
    if (keep) {
        command_line += " -persist";
    }
    return platform::process_pipe_open(command_line);
}

// Owns the pipe for all copies of one Plot. A kept gnuplot goes on running,
// so its pipe is never closed.
struct PipeCloser {
    bool keep;
    void operator()(void* pipe) const noexcept {
        if (keep) {
            return;
        }
        // The close flushes what is still buffered, which a dead gnuplot
        // would answer with SIGPIPE.
        platform::quietly([pipe] { platform::process_pipe_close(static_cast<std::FILE*>(pipe)); });
    }
};

}  // namespace

Plot::Plot(const bool& keep, const int& width, const int& height)
    : pipe(open_gnuplot_pipe(keep)), keep(keep) {
    if (pipe == nullptr) {
        return;
    }
    pipe_owner = std::shared_ptr<void>(pipe, PipeCloser{keep});
    send_line(pipe, "set output");
    // The terminal line leaves with the bind line's flush.
    send_line(pipe, "set terminal wxt 0 size " + to_text(width) + "," + to_text(height) + "\nbind 5 load " +
                        gnuplot_string_literal(mouse_script_path()));
    send_line(pipe, "set key box lt rgb \"black\" lw 1");
}

Plot::Plot(const Plot& other) = default;
Plot& Plot::operator=(const Plot& other) = default;
Plot::~Plot() = default;

FILE* Plot::get_FILE() {
    return pipe;
}

Plot& Plot::command(const char* text) {
    send_line(pipe, text_or_empty(text));
    return *this;
}

Plot& Plot::command_cd(const char* text) {
    command(text);
    set_current_dir();
    return *this;
}

}  // namespace KORVEL
