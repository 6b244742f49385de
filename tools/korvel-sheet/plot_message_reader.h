#ifndef KORVEL_SHEET_PLOT_MESSAGE_READER_H
#define KORVEL_SHEET_PLOT_MESSAGE_READER_H

// gnuplot's messages under the cells whose calls caused them. The add-in
// lets a runner read a plot's messages without taking them, so that the
// workbook's own PlotMessages cells still show them; what was said already
// is remembered here, plot by plot.

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "tools/korvel-sheet/evaluator.h"

namespace korvel_sheet {

// Reads a plot's messages, not taken, once its gnuplot has carried out all
// it was sent (one round trip): everything since the last take, as the
// plot keeps it (its oldest text may be dropped). Nothing when the handle
// names no plot.
using MessagePeek = std::function<std::optional<std::string>(const std::string& handle)>;

// Why Korvel's own lines cannot go to a plot's gnuplot now, as the engine
// knows where gnuplot's reader is: empty when they can (a round trip may be
// made), a reason otherwise ("reading inline data", ...). Nothing when the
// handle names no plot.
using InputStateQuery = std::function<std::optional<std::string>(const std::string& handle)>;

class PlotMessageReader {
public:
    PlotMessageReader(MessagePeek peek, InputStateQuery input_state);

    // After a call of the add-in: when it showed the handle of a live plot,
    // that plot's new messages as notes for the cell. Follows the plots'
    // lives: PlotMessages takes what was read, PlotPermanent moves a plot to a
    // new key, PlotRemove ends it and a PlotCreate of version 0 is a new plot.
    // While the engine says its lines cannot go (gnuplot reads inline data,
    // waits in `pause mouse`, has a stalled write) nothing is read: the
    // messages then come under a later cell, the one that completes the plot.
    std::vector<CallNote> after_call(const std::string& function, const std::vector<ArgValue>& args,
                                     const CellAddress& caller, const CellValue& shown);

    // Waits for every plot seen so far whose input state is empty (one round
    // trip each) and gives their new messages, under the cell that last sent
    // to each.
    std::vector<CellNote> settle();

private:
    struct Watched {
        std::string handle;     // the latest handle of the plot
        CellAddress last_cell;  // the cell that last sent to it
        std::string read;       // its untaken messages as last read
    };
    // The new part of a plot's messages, and remembers them as read; empty,
    // without a round trip, while the plot's input state is not; nothing
    // when the plot is gone.
    std::optional<std::string> read_new(Watched& plot);

    MessagePeek peek_;
    InputStateQuery input_state_;
    std::map<std::string, Watched> plots_;  // by the key in their handles
};

// The part of `now` after what `before` ended with: all of `now` when it
// does not continue `before`.
std::string continuation(const std::string& before, const std::string& now);

}  // namespace korvel_sheet

#endif
