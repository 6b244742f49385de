#include "tools/korvel-sheet/run/plot_message_reader.h"

#include <algorithm>
#include <cstdlib>

#include "tools/korvel-sheet/run/gnuplot_messages.h"

namespace korvel_sheet {

const char* const lost_messages_note =
    "gnuplot wrote more than the 1 MiB of messages a plot keeps before this call's marker; the first of what "
    "it wrote for this call is lost and may have held an error";

namespace {

struct HandleParts {
    std::string key;
    std::string version;
};

// Name@Key@Version, read as the add-in reads it: the key lies between the
// first and the last '@', the version is digits.
std::optional<HandleParts> handle_parts(const CellValue& v) {
    if (v.kind() != CellValue::Kind::text) return std::nullopt;
    const std::string& h = v.text();
    const size_t first = h.find('@');
    const size_t last = h.rfind('@');
    if (first == std::string::npos || first == 0 || last == first || last + 1 == h.size()) return std::nullopt;
    const std::string version = h.substr(last + 1);
    if (version.find_first_not_of("0123456789") != std::string::npos) return std::nullopt;
    return HandleParts{h.substr(first + 1, last - first - 1), version};
}

std::optional<std::string> key_of_argument(const std::vector<ArgValue>& args) {
    if (args.empty() || args[0].shape() != ArgValue::Shape::scalar) return std::nullopt;
    if (auto parts = handle_parts(args[0].scalar())) return parts->key;
    return std::nullopt;
}

// A gnuplot that ended by its own `exit` or at the end of its input did
// nothing wrong.
bool failed_end(const std::string& reason) {
    return !reason.empty() && reason != "exit status 0" && reason.rfind("exit status 0;", 0) != 0;
}

// Once a plot has dropped the oldest of its messages, their text starts with
// a line that says how much went; it is no message, and its count changes
// as more goes, so the text is compared without it.
std::string without_left_out_line(std::string text) {
    static const std::string head = "[... ";
    static const std::string tail = " bytes left out ...]\n";
    if (text.compare(0, head.size(), head) != 0) return text;
    const size_t digits_end = text.find_first_not_of("0123456789", head.size());
    if (digits_end == head.size() || digits_end == std::string::npos ||
        text.compare(digits_end, tail.size(), tail) != 0)
        return text;
    return text.substr(digits_end + tail.size());
}

}  // namespace

std::string continuation(const std::string& before, const std::string& now, bool* lost) {
    if (lost) *lost = false;
    if (now.compare(0, before.size(), before) == 0) return now.substr(before.size());
    // The plot dropped the oldest of its text: skip the longest start of
    // `now` that is an end of `before`.
    for (size_t k = std::min(before.size(), now.size()); k > 0; --k)
        if (now.compare(0, k, before, before.size() - k, k) == 0) return now.substr(k);
    if (lost) *lost = !before.empty();
    return now;
}

PlotMessageReader::PlotMessageReader(MessagePeek peek, InputStateQuery input_state, EndReasonQuery end_reason)
    : peek_(std::move(peek)), input_state_(std::move(input_state)), end_reason_(std::move(end_reason)) {}

PlotMessageReader::PlotMessageReader(MarkedPlots marked)
    : peek_(std::move(marked.peek)),
      send_marker_(std::move(marked.send_marker)),
      end_reason_(std::move(marked.end_reason)),
      stem_(std::move(marked.marker_stem)) {}

std::optional<std::string> PlotMessageReader::read_new(Watched& plot) {
    if (input_state_) {
        std::optional<std::string> state = input_state_(plot.handle);
        if (!state) return std::nullopt;
        if (!state->empty()) return std::string();
    }
    std::optional<std::string> now = peek_(plot.handle);
    if (!now) return std::nullopt;
    *now = without_left_out_line(std::move(*now));
    bool lost = false;
    std::string fresh = continuation(plot.read, *now, &lost);
    plot.cut = plot.cut || lost;
    plot.read = std::move(*now);
    return fresh;
}

void PlotMessageReader::keep_notes(Watched& plot, const CellAddress& cell, const std::string& text) {
    if (plot.cut) kept_.push_back({cell, {CallNote::Level::error, lost_messages_note}});
    plot.cut = false;
    for (CallNote& n : gnuplot_notes(text)) kept_.push_back({cell, std::move(n)});
}

bool PlotMessageReader::read_marked(Watched& plot) {
    const std::optional<std::string> fresh = read_new(plot);
    if (!fresh) return false;
    plot.segment += *fresh;
    const std::string tag = stem_ + " ";
    for (size_t at = plot.segment.find(tag); at != std::string::npos; at = plot.segment.find(tag)) {
        size_t end = plot.segment.find('\n', at);
        if (end == std::string::npos) break;  // the marker's line is not whole yet
        const std::string number = plot.segment.substr(at + tag.size(), end - at - tag.size());
        const unsigned long serial = std::strtoul(number.c_str(), nullptr, 10);
        // Text before the marker on its line (output without a line end)
        // is the call's, as is every line before.
        const std::string text = plot.segment.substr(0, at);
        plot.segment.erase(0, end + 1);
        // Markers that never came were dropped with the oldest text.
        while (!plot.pending.empty() && plot.pending.front().serial < serial) {
            plot.pending.pop_front();
            plot.cut = true;
        }
        if (!plot.pending.empty() && plot.pending.front().serial == serial) {
            keep_notes(plot, plot.pending.front().cell, text);
            plot.pending.pop_front();
        } else {
            keep_notes(plot, plot.last_cell, text);  // a marker of a plot's earlier life
        }
    }
    return true;
}

void PlotMessageReader::before_call(const std::string& function, const std::vector<ArgValue>& args) {
    if (!send_marker_ || (function != "PlotMessages" && function != "PlotRemove")) return;
    const std::optional<std::string> key = key_of_argument(args);
    if (!key) return;
    auto at = plots_.find(*key);
    if (at == plots_.end()) return;
    if (!read_marked(at->second)) {
        plots_.erase(at);
        return;
    }
    // What is left is taken or ends with the plot: it belongs to the calls
    // before, and markers still to come have no text of their own.
    Watched& plot = at->second;
    if (!plot.segment.empty())
        keep_notes(plot, plot.pending.empty() ? plot.last_cell : plot.pending.front().cell, plot.segment);
    plot.segment.clear();
    plot.pending.clear();
}

std::vector<CallNote> PlotMessageReader::after_call(const std::string& function, const std::vector<ArgValue>& args,
                                                    const CellAddress& caller, const CellValue& shown) {
    // Calls that show no handle: the workbook taking the messages, which
    // leaves nothing untaken, and the end of a plot.
    if (function == "PlotMessages" || function == "PlotRemove") {
        if (auto key = key_of_argument(args)) {
            if (function == "PlotRemove")
                plots_.erase(*key);
            else if (auto at = plots_.find(*key); at != plots_.end())
                at->second.read.clear();
        }
        return {};
    }
    const std::optional<HandleParts> parts = handle_parts(shown);
    if (!parts) return {};
    if (function == "PlotPermanent") {
        if (auto old_key = key_of_argument(args); old_key && *old_key != parts->key) {
            if (auto at = plots_.find(*old_key); at != plots_.end()) {
                plots_[parts->key] = std::move(at->second);
                plots_.erase(*old_key);
            }
        }
    }
    if (function == "PlotCreate" && parts->version == "0") plots_.erase(parts->key);

    Watched& plot = plots_[parts->key];
    plot.handle = shown.text();
    plot.last_cell = caller;
    if (send_marker_) {
        const unsigned long serial = ++serial_;
        const std::optional<std::string> state = send_marker_(plot.handle, serial);
        if (!state) {
            plots_.erase(parts->key);
        } else if (state->empty()) {
            plot.pending.push_back({serial, caller});
            if (plot.pending.size() > unread_calls_limit && !read_marked(plot)) plots_.erase(parts->key);
        }
        return {};
    }
    const std::optional<std::string> fresh = read_new(plot);
    if (!fresh) {
        plots_.erase(parts->key);
        return {};
    }
    std::vector<CallNote> notes;
    if (plot.cut) notes.push_back({CallNote::Level::error, lost_messages_note});
    plot.cut = false;
    for (CallNote& n : gnuplot_notes(*fresh)) notes.push_back(std::move(n));
    return notes;
}

void PlotMessageReader::check_end(Watched& plot, std::vector<CellNote>& notes) {
    if (!end_reason_ || plot.end_said) return;
    const std::optional<std::string> reason = end_reason_(plot.handle);
    if (!reason || !failed_end(*reason)) return;
    plot.end_said = true;
    std::string said = *reason;
    // The engine names gnuplot's last line, which may be one of the markers:
    // the last line of gnuplot's own is named instead.
    if (const size_t semicolon = said.find("; ");
        !stem_.empty() && semicolon != std::string::npos && said.find(stem_, semicolon) != std::string::npos) {
        said.erase(semicolon);
        std::string last;
        size_t begin = 0;
        while (begin < plot.read.size()) {
            size_t end = plot.read.find('\n', begin);
            if (end == std::string::npos) end = plot.read.size();
            const std::string line = plot.read.substr(begin, end - begin);
            if (line.find_first_not_of(" \t\r") != std::string::npos && line.find(stem_) == std::string::npos)
                last = line.substr(line.find_first_not_of(" \t\r"));
            begin = end + 1;
        }
        if (!last.empty()) said += "; " + last;
    }
    notes.push_back({plot.last_cell, {CallNote::Level::error, "gnuplot has ended after this call: " + said}});
}

std::vector<CellNote> PlotMessageReader::settle() {
    std::vector<CellNote> notes = std::move(kept_);
    kept_.clear();
    for (auto at = plots_.begin(); at != plots_.end();) {
        Watched& plot = at->second;
        if (send_marker_) {
            if (!read_marked(plot)) {
                at = plots_.erase(at);
                continue;
            }
            // After the round trip, what follows the last marker came late:
            // from the first call whose marker never came, or the last sender.
            if (!plot.segment.empty())
                keep_notes(plot, plot.pending.empty() ? plot.last_cell : plot.pending.front().cell, plot.segment);
            plot.segment.clear();
            for (CellNote& n : kept_) notes.push_back(std::move(n));
            kept_.clear();
        } else {
            const std::optional<std::string> fresh = read_new(plot);
            if (!fresh) {
                at = plots_.erase(at);
                continue;
            }
            if (plot.cut) notes.push_back({plot.last_cell, {CallNote::Level::error, lost_messages_note}});
            plot.cut = false;
            for (CallNote& n : gnuplot_notes(*fresh)) notes.push_back({plot.last_cell, std::move(n)});
        }
        check_end(plot, notes);
        ++at;
    }
    return notes;
}

}  // namespace korvel_sheet
