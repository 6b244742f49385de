#ifndef KORVEL_ENGINE_GNUPLOT_PROCESS_H
#define KORVEL_ENGINE_GNUPLOT_PROCESS_H

#include <cstddef>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/error_output.h"
#include "platform/child_process.h"
#include "platform/file_watch.h"

namespace KORVEL {

// One plot's gnuplot: the child process, its private folder (which holds its
// error output), and what the plot's writes achieved. Shared by all copies
// of a Plot; the last copy's release closes it.
class GnuplotProcess {
public:
    // Starts path_exe (with " -persist" when keep is set), unless its program
    // is plainly missing. Never throws for a gnuplot that will not start:
    // input() is then null and end_reason() says why.
    explicit GnuplotProcess(bool keep);
    // Not kept: closes the input and gives gnuplot the close bound to end,
    // then ends its group. Kept: gnuplot goes on running; Korvel reaps it
    // once it ends, or leaves it at the host's exit. In a forked copy of
    // the process that made it, it only lets go of its copies: gnuplot,
    // the folder and the child are the other process's.
    ~GnuplotProcess();
    GnuplotProcess(const GnuplotProcess&) = delete;
    GnuplotProcess& operator=(const GnuplotProcess&) = delete;

    // Whether gnuplot was started (it may have ended since).
    bool started() const { return child_ != nullptr; }
    // Whether this is a forked copy of the process that made the plot.
    bool in_other_process() const;
    // The stream on gnuplot's input, or null when it never started. Asked
    // for only when a caller wants the stream itself: on Windows a stream
    // handed out makes every later write switch the pipe's mode.
    std::FILE* input();
    // The plot's private folder with its separator; empty when none could be made.
    const std::string& folder() const { return folder_; }

    // Writes the bytes; gives up silently when gnuplot has ended. After the
    // write bound, when gnuplot does not read (which stalled_in_call
    // reports), the bytes it did not take are kept and go first, before
    // anything else, at the next send or flush_stalled: gnuplot's input is
    // never cut mid-line. Past stalled_limit kept bytes, gnuplot is ended.
    void send(const char* data, std::size_t size);
    // Writes the kept bytes of a stalled send; true when none are left.
    bool flush_stalled();
    // Right after a send that stalled, in the same stream of writes: keeps
    // the bytes behind the others without trying the pipe again, so that
    // the rest of a large block costs no look at the pipe per piece.
    void send_after(const char* data, std::size_t size);
    // How many bytes a stalled send keeps for gnuplot.
    std::size_t stalled_bytes() const { return stalled_.size(); }
    static constexpr std::size_t stalled_limit = 64u << 20;

    // Empty while gnuplot runs; otherwise why it does not: it never started,
    // "exit status N", "signal N" or, where its status was taken by someone
    // else, "exited (status not known)"; then "; " and its last error line.
    // Never blocks.
    std::string end_reason();
    // True once gnuplot has ended (or never started). Never blocks.
    bool has_ended();

    // Whether the last send gave up on a gnuplot that does not read.
    bool last_send_stalled() const { return last_send_stalled_; }

    // What gnuplot wrote to its error output, read up to now.
    ErrorOutput& error_output();

    // A watch on the private folder, made at the first query.
    platform::FolderWatch& folder_watch();

    // Marks the start of one worksheet call; stalled_in_call then tells
    // whether any write of that call gave up on a gnuplot that does not read.
    void begin_call() { stalled_in_call_ = false; }
    bool stalled_in_call() const { return stalled_in_call_; }

    // Closes the inputs of all the given non-kept processes first, so that
    // their gnuplots end side by side; each one's close then waits until one
    // shared deadline instead of a bound of its own.
    static void close_inputs_together(const std::vector<GnuplotProcess*>& processes);

private:
    // Writes data, keeping what the pipe does not take; false on a stall.
    bool write_or_keep(const char* data, std::size_t size);
    // Ends a gnuplot that left more than stalled_limit bytes unread.
    void end_past_stalled_limit();

    bool keep_;
    long creator_;  // the process that made the plot
    std::string folder_;
    std::string stalled_;     // bytes a stalled write left for gnuplot
    std::string forced_end_;  // why Korvel ended this gnuplot, if it did
    std::unique_ptr<platform::ChildProcess> child_;
    std::string not_started_;  // why child_ is null
    ErrorOutput errors_;
    bool stalled_in_call_ = false;
    bool last_send_stalled_ = false;
    std::unique_ptr<platform::FolderWatch> watch_;
    std::optional<platform::Clock::time_point> close_deadline_;
};

}  // namespace KORVEL

#endif
