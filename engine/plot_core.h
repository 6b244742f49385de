#ifndef KORVEL_ENGINE_PLOT_CORE_H
#define KORVEL_ENGINE_PLOT_CORE_H

// One gnuplot's session: the process, the model of where its reader stands,
// the inline data held until it is whole, the plots a recalculation redraws,
// and the folder gnuplot works in. Plot is its face for linking programs;
// the registry and the add-in hold it beside their Plot and use it directly.
//
// Korvel sends its own lines (queries, folder reads, message round trips)
// only where gnuplot reads them as commands. A command that reads inline
// data is held until the blocks that follow it are complete, then handed to
// gnuplot through `load` of a private file, which gnuplot reads buffered and
// in which an error costs only that file; an inline block that comes when
// none is expected redraws the last inline plot that its caller filled.

#include <cstddef>
#include <cstdio>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/gnuplot_process.h"
#include "engine/gnuplot_reader.h"
#include "engine/inline_plot.h"

namespace KORVEL {

// Who sends a block: the add-in names the calling cell; a linking program
// names nobody.
using BlockCaller = std::optional<std::string>;

class PlotCore {
public:
    // Starts gnuplot as the process of a Plot and sends the start-up lines.
    PlotCore(bool keep, int width, int height);
    // Sends what is still held, as the pipe would have had it, then closes
    // (see GnuplotProcess).
    ~PlotCore();
    PlotCore(const PlotCore&) = delete;
    PlotCore& operator=(const PlotCore&) = delete;

    bool started() const { return process_.started(); }
    std::string end_reason() { return process_.end_reason(); }
    std::string input_state();
    // Whether lines wait here for the rest of their unit or for inline data:
    // a line sent through command() now would release them unfinished.
    bool holding() const { return filling_.has_value() || !held_lines_.empty(); }

    // Lines the caller sends, separated by '\n' where there are several.
    void command(const std::string& text);
    // The same, then the folder is read again as soon as gnuplot has run it.
    void command_cd(const std::string& text);

    // gnuplot's folder with its separator: cached, read when unknown or
    // when a line may have changed it. Throws folder_unknown_error, or
    // reading_inline_data_error when gnuplot reads data and cannot be asked.
    std::string current_dir();
    // Reads the folder now when gnuplot can be asked; else at the next need.
    void read_current_dir();

    // The stream on gnuplot's input. From the first call on, the session is
    // classic: what is held goes down the pipe, and nothing is held again,
    // since the caller may write rows itself.
    std::FILE* input_stream();

    // Queries: no-answer results at once when gnuplot cannot be asked now.
    std::vector<std::string> query_strings(const std::vector<const char*>& names, const char* format);
    std::vector<double> query_numbers(const std::vector<const char*>& names);

    // One block of inline data: the columns' rows and "e".
    void send_block(const BlockView& block, const BlockCaller& caller);

    // gnuplot's messages since the last take, after one round trip when it
    // can be made.
    std::string messages();
    std::string peek_messages();

    // Marks the start of one call; stalled_in_call then tells whether a
    // write of that call gave up on a gnuplot that does not read.
    void begin_call() { process_.begin_call(); }
    bool stalled_in_call() const { return process_.stalled_in_call(); }

    // Closes the inputs of all the given sessions' gnuplots first, so that
    // they end side by side within one shared deadline.
    static void close_together(const std::vector<PlotCore*>& cores);

private:
    void take_line(const std::string& line);
    // With held lines taken: keeps holding while the unit is unfinished,
    // waits for blocks when it reads inline data, and sends it otherwise.
    void hold_or_send();
    // Sends text down the pipe at once.
    void send_now(const std::string& text);
    // Sends the lines held for an unfinished unit and forgets them.
    void send_held_lines();
    // Sends the inline plot being filled as the pipe would have had it: its
    // lines and the blocks it has so far. gnuplot then reads its data.
    void release_filling();
    // Everything still held goes down the pipe.
    void release_held();
    // Writes the plot into a fresh private file and sends its `load`; when the
    // file cannot be written whole, sends the lines down the pipe and returns
    // the error text to throw.
    std::string load_plot(const InlinePlot& plot, const std::string& before, const std::string& after);
    // Sends the plot that caller filled again, its block replaced.
    void redraw(const std::shared_ptr<InlinePlot>& plot, std::size_t index, BlockColumns block);
    // Rows and other text straight down the pipe, in large writes.
    void stream(const BlockView& block);
    void stream(const InlinePlot& plot);
    // After held lines went to gnuplot: follows a `pause mouse` or `cd` in them.
    void after_sending(bool changes_folder);

    // Whether gnuplot still waits in a `pause mouse` that Korvel sent; once
    // the frame sent after it has come, the pause is over.
    bool in_pause_mouse();
    // Whether Korvel's own lines can go to gnuplot now; ends a `pause -1`
    // and sends a stalled write's bytes first.
    bool can_ask();
    // Sends the lines, waits for their frame; nothing when none came.
    std::optional<std::string> ask(const std::vector<std::string>& lines, const std::string& marker);
    // One round trip, when gnuplot can be asked: everything sent before has run.
    void round_trip();
    void read_folder();
    std::vector<std::optional<long long>> ask_integers(const std::vector<std::string>& expressions);
    const IntegerQuery& integer_query();

    GnuplotProcess process_;
    GnuplotReader reader_;
    bool classic_ = false;
    std::string held_lines_;  // lines of an unit gnuplot would not run yet
    bool held_changes_folder_ = false;
    std::optional<InlinePlot> filling_;  // an inline plot waiting for blocks
    // The plots a recalculation redraws: by caller, the plot and the index
    // of the block that caller filled; and the last inline plot of all.
    std::map<std::string, std::pair<std::shared_ptr<InlinePlot>, std::size_t>> filled_by_;
    std::shared_ptr<InlinePlot> last_inline_;
    std::vector<std::string> loaded_files_;  // sent; removed after a later round trip
    unsigned long load_serial_ = 0;
    std::string folder_;
    bool folder_stale_ = true;
    std::string resume_marker_;   // printed once a `pause mouse` has ended
    IntegerQuery integer_query_;  // made once: asks gnuplot through this session
    std::string line_buffer_;     // a line and its line feed, on their way
};

}  // namespace KORVEL

#endif
