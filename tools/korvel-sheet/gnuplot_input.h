#ifndef KORVEL_SHEET_GNUPLOT_INPUT_H
#define KORVEL_SHEET_GNUPLOT_INPUT_H

// Where gnuplot stands in the lines a workbook sends it. A round trip may
// only be made while gnuplot waits for a command: sent while it reads the
// inline data of a `plot '-'`, a datablock or the rest of a block in braces,
// its lines would become part of them (and its answer would never come).

#include <string>

namespace korvel_sheet {

// The text without blanks, tabs and carriage returns at either end.
std::string trimmed(const std::string& text);

class GnuplotInput {
public:
    // Lines sent as they are (a PlotCommand's text, which may hold several).
    void send_lines(const std::string& text);
    // One block of inline data and the "e" that ends it, as PlotVec sends them.
    void send_inline_block();
    // Whether gnuplot, once it has read all it was sent, waits for a command.
    bool awaits_command() const;

private:
    void take_line(const std::string& line);
    void take_statement(const std::string& statement);

    int inline_blocks_ = 0;      // blocks of '-' data still to come
    std::string datablock_end_;  // the line that ends the datablock being read
    int open_braces_ = 0;        // of a block gnuplot reads before running it
    std::string continued_;      // a line ended with '\', waiting for the rest
};

// The blocks of inline data a `plot` or `splot` statement reads: its '-'
// sources, and each '' that repeats one. 0 for any other statement (`replot`
// reuses the data gnuplot read before).
int inline_blocks_read_by(const std::string& statement);

}  // namespace korvel_sheet

#endif
