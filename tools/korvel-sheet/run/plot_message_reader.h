#ifndef KORVEL_SHEET_PLOT_MESSAGE_READER_H
#define KORVEL_SHEET_PLOT_MESSAGE_READER_H

// gnuplot's messages under the cells whose calls caused them. The add-in
// lets a runner read a plot's messages without taking them, so that the
// workbook's own PlotMessages cells still show them; what was said already
// is remembered here, plot by plot.

#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "tools/korvel-sheet/run/evaluator.h"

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

// Has a plot's gnuplot print a marker line, "<stem> <serial>", once it has
// carried out all it was sent, without waiting for it: empty when the line
// went, else why it could not go now (the input state, or how gnuplot
// ended). Nothing when the handle names no plot.
using MarkerSend = std::function<std::optional<std::string>(const std::string& handle, unsigned long serial)>;

// How a plot's gnuplot ended ("exit status 1; <its last error line>"),
// empty while it runs; nothing when the handle names no plot.
using EndReasonQuery = std::function<std::optional<std::string>(const std::string& handle)>;

// What the reader needs of the add-in when plots run side by side: no
// round trip after a call, only a marker line; the messages are read at the
// end of the calculation and split at the markers.
struct MarkedPlots {
    MessagePeek peek;
    MarkerSend send_marker;
    EndReasonQuery end_reason;
    std::string marker_stem;  // unguessable: no line of gnuplot's holds it
};

class PlotMessageReader {
public:
    // Reads a plot after every call that shows its handle (one round trip
    // each, so that one gnuplot finishes before the next cell).
    PlotMessageReader(MessagePeek peek, InputStateQuery input_state, EndReasonQuery end_reason = nullptr);
    // Marks every call instead, and reads the plots only when settling, when
    // the workbook takes their messages, or when many calls wait unread.
    explicit PlotMessageReader(MarkedPlots marked);

    // Before a call of the add-in: a PlotMessages or PlotRemove is about to
    // take its plot's messages, which are read first and kept for settle.
    void before_call(const std::string& function, const std::vector<ArgValue>& args);

    // After a call of the add-in: when it showed the handle of a live plot,
    // that plot's new messages as notes for the cell (when reading after
    // every call), or nothing (when marking). Follows the plots' lives:
    // PlotMessages takes what was read, PlotPermanent moves a plot to a new
    // key, PlotRemove ends it and a PlotCreate of version 0 is a new plot.
    // While the engine says its lines cannot go (gnuplot reads inline data,
    // waits in `pause mouse`, has a stalled write) nothing is read or
    // marked: the messages then come under a later cell, the one that
    // completes the plot.
    std::vector<CallNote> after_call(const std::string& function, const std::vector<ArgValue>& args,
                                     const CellAddress& caller, const CellValue& shown);

    // Waits for every plot seen so far whose gnuplot can be asked (one round
    // trip each) and gives their new messages, each under the cell whose call
    // caused it, what came after the last marker under the cell that last
    // sent. A gnuplot that has ended with a status other than 0 is an error
    // of the cell of its plot's last call, said once.
    std::vector<CellNote> settle();

    // More marked calls than this to one plot, unread, and the plot is read
    // at once: a plot keeps only its last 1 MiB of messages.
    static constexpr std::size_t unread_calls_limit = 64;

private:
    struct Pending {
        unsigned long serial;
        CellAddress cell;
    };
    struct Watched {
        std::string handle;     // the latest handle of the plot
        CellAddress last_cell;  // the cell that last sent to it
        std::string read;       // its untaken messages as last read
        // Marking: what came after the last marker read, the markers sent
        // and not yet read, and whether the start of the text was lost.
        std::string segment;
        std::deque<Pending> pending;
        bool cut = false;
        bool end_said = false;
    };
    // The new part of a plot's messages, and remembers them as read; empty,
    // without a round trip, while the plot's input state is not; nothing
    // when the plot is gone. Sets `cut` when the new part lost its start.
    std::optional<std::string> read_new(Watched& plot);
    // Marking: reads the plot and keeps the notes of every marked call whose
    // marker came; false when the plot is gone.
    bool read_marked(Watched& plot);
    // Marking: the notes of text that one call caused.
    void keep_notes(Watched& plot, const CellAddress& cell, const std::string& text);
    void check_end(Watched& plot, std::vector<CellNote>& notes);

    MessagePeek peek_;
    InputStateQuery input_state_;
    MarkerSend send_marker_;
    EndReasonQuery end_reason_;
    std::string stem_;
    unsigned long serial_ = 0;
    std::map<std::string, Watched> plots_;  // by the key in their handles
    std::vector<CellNote> kept_;            // marking: notes read before settling
};

// The part of `now` after what `before` ended with: all of `now` when it
// does not continue `before`. `lost`, when given, tells whether text between
// the two may be missing (nothing of `before` was found in `now`).
std::string continuation(const std::string& before, const std::string& now, bool* lost = nullptr);

// The note that says a call's first messages were dropped.
extern const char* const lost_messages_note;

}  // namespace korvel_sheet

#endif
