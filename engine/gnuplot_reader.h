#ifndef KORVEL_ENGINE_GNUPLOT_READER_H
#define KORVEL_ENGINE_GNUPLOT_READER_H

// Where gnuplot's command reader stands in the lines it has been sent, so
// that Korvel sends its own lines only where gnuplot reads them as commands,
// and knows which lines read inline data and how many blocks of it.
//
// The model reads lines as gnuplot 5.4 does: statements split at `;`
// outside quotes, `#` comments, `\` continuations, `{ ... }` blocks that run
// once closed, datablocks, and the commands that read `'-'` (plot, splot,
// replot, fit, stats) with their sources, `''` repeats and `for [...]`
// iterations. `eval`, `load`, `call` and `@macro` are read as ending at a
// command boundary: what they make gnuplot read is the caller's to feed.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace KORVEL {

enum class ReaderPlace {
    command,      // waits for a command
    inline_data,  // reads the rows of a command that reads '-': blocks_expected() more blocks, each ended by "e"
                  // (gnuplot ends a block at any line whose first non-blank character is 'e' or 'E')
    open_data,    // reads inline data whose extent Korvel cannot tell ('-' binary, a count gnuplot would
                  // not give): taken to end with the caller's next line
    datablock,    // reads the lines of a datablock, up to its end marker
    brace_block,  // reads a { ... } block, which gnuplot runs once it is closed
    continued,    // the last line ended with '\' and goes on in the next
    pause_key,    // after `pause -1`: the next input is taken as the keypress (a window terminal takes one
                  // character and reads the rest of the line as a command; dumb, pngcairo... take the line)
};

// Asks gnuplot, at a command boundary, for the values of expressions as
// whole numbers; an answer is nothing where gnuplot gave none.
using IntegerQuery = std::function<std::vector<std::optional<long long>>(const std::vector<std::string>& expressions)>;

class GnuplotReader {
public:
    // Takes one line as gnuplot will read it, without its line feed (a
    // trailing '\r' is ignored). Before the line changes anything, `query`
    // is asked for the iteration bounds and `if` conditions that decide how
    // many blocks it reads, when they are not constants of the line itself;
    // without a query, or without an answer, the line reads open data.
    void take_line(const std::string& line, const IntegerQuery& query = {});
    // The lines of text, split at '\n', in order; a final '\n' ends the last line.
    void take_text(const std::string& text, const IntegerQuery& query = {});
    // One block of rows and its "e", as plot_Vectors sends it.
    void take_block();
    // The `pause mouse` that in_pause_mouse() reports has ended.
    void resume_from_mouse();

    ReaderPlace place() const;
    bool at_boundary() const { return place() == ReaderPlace::command; }
    // Blocks still to come in inline_data; 0 elsewhere.
    int blocks_expected() const;
    // After `pause mouse` with a window terminal: gnuplot reads nothing until
    // a mouse event, then reads the lines sent meanwhile as the model took
    // them. With dumb or pngcairo gnuplot does not wait for the mouse: it
    // takes the next line as a keypress, as after `pause -1` (pause_key).
    bool in_pause_mouse() const;

    // The blocks that the last line which started an inline read reads in
    // all (0 when it reads open data), and whether the last plot, splot or
    // replot read inline data. A replot after a plot that read '-' only
    // redraws what gnuplot stored and reads nothing.
    int blocks_of_last_inline_read() const;
    bool last_plot_read_inline() const;

    // Whether the last line taken held a `cd` statement; for a `{ ... }`
    // block, the line that closes it, when gnuplot runs it.
    bool last_line_changed_folder() const;

    // The terminal as the last `set terminal` names it ("wxt" until then;
    // `set term pop` without a push returns to it, as gnuplot does to its
    // start-up terminal), and whether it draws in a window (wxt, qt, x11,
    // windows, aqua).
    const std::string& terminal() const;
    bool screen_terminal() const;
    // The file the last `set output '...'` named (nothing before any, or
    // when it named an expression), and whether output goes there now
    // (false after `unset output` or a bare `set output`).
    const std::optional<std::string>& output_file() const;
    bool output_open() const;
    // The file of the active `set print '...'`; nothing when print goes to
    // the error output (or to something that is not a plain file).
    const std::optional<std::string>& print_file() const;
    bool in_multiplot() const;

    struct State;
    GnuplotReader();
    ~GnuplotReader();
    GnuplotReader(const GnuplotReader&);
    GnuplotReader& operator=(const GnuplotReader&);

private:
    std::unique_ptr<State> state_;
};

}  // namespace KORVEL

#endif
