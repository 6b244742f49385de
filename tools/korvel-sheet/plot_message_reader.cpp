/*
 * Finds what gnuplot has newly written for the watched plots and turns it into notes for cells.
 * after_call follows plots through the handles that calls show, filed under the key inside the
 * handle, and settle reads the watched plots once more, crediting late text to the cell that last
 * called. Both rely on read_new, which compares the peeked text with what was read before so that
 * text already seen is left out.
 */
#include "tools/korvel-sheet/plot_message_reader.h"

#include <algorithm>

#include "tools/korvel-sheet/gnuplot_messages.h"

namespace korvel_sheet {

namespace {

struct HandleParts {
    std::string key;
    std::string version;
};

// Name@Key@Version, read as the add-in reads it: the key lies between the
// first and the last '@', the version is digits.
std::optional<HandleParts> handle_parts(const CellValue& v) {
    if (v.kind != CellValue::Kind::text) return std::nullopt;
    const std::string& h = v.text;
    const size_t first = h.find('@');
    const size_t last = h.rfind('@');
    // Demands a name, two separate '@' and a version: "P@A@B@3" gives the key "A@B" and the
    // version "3".
    if (first == std::string::npos || first == 0 || last == first || last + 1 == h.size()) return std::nullopt;
    const std::string version = h.substr(last + 1);
    if (version.find_first_not_of("0123456789") != std::string::npos) return std::nullopt;
    return HandleParts{h.substr(first + 1, last - first - 1), version};
}

std::optional<std::string> key_of_argument(const std::vector<ArgValue>& args) {
    if (args.empty() || args[0].kind != ArgValue::Kind::scalar) return std::nullopt;
    if (auto parts = handle_parts(args[0].scalar)) return parts->key;
    return std::nullopt;
}

}  // namespace

// With "abcdef" before and "defgh" now, the longest overlap is "def", so "gh" is new. Trying long
// overlaps first keeps seen text from being reported again; with no overlap, all of `now` counts
// as new.
std::string continuation(const std::string& before, const std::string& now) {
    if (now.compare(0, before.size(), before) == 0) return now.substr(before.size());
    // The plot dropped the oldest of its text: skip the longest start of
    // `now` that is an end of `before`.
    for (size_t k = std::min(before.size(), now.size()); k > 0; --k)
        if (now.compare(0, k, before, before.size() - k, k) == 0) return now.substr(k);
    return now;
}

PlotMessageReader::PlotMessageReader(MessagePeek peek, InputStateQuery input_state)
    : peek_(std::move(peek)), input_state_(std::move(input_state)) {}

std::optional<std::string> PlotMessageReader::read_new(Watched& plot) {
    std::optional<std::string> state = input_state_(plot.handle);
    if (!state) return std::nullopt;
    // plot.read is left as it was, so text that has arrived meanwhile is still new to a later
    // reading.
    if (!state->empty()) return std::string();
    std::optional<std::string> now = peek_(plot.handle);
    if (!now) return std::nullopt;
    std::string fresh = continuation(plot.read, *now);
    plot.read = std::move(*now);
    return fresh;
}

std::vector<CallNote> PlotMessageReader::after_call(const std::string& function, const std::vector<ArgValue>& args,
                                                    const CellAddress& caller, const CellValue& shown) {
    // Calls that show no handle: the workbook taking the messages, which
    // leaves nothing untaken, and the end of a plot.
    if (function == "PlotMessages" || function == "PlotRemove") {
        // The read text must be forgotten once messages are taken: if "warning" stayed in `read`
        // and the plot then wrote "warning" again, continuation would find nothing new.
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
            // The entry moves to the new key together with its read text, so old messages are not
            // reported again under the new handle.
            if (auto at = plots_.find(*old_key); at != plots_.end()) {
                plots_[parts->key] = std::move(at->second);
                plots_.erase(*old_key);
            }
        }
    }
    // Version 0 starts afresh; otherwise this plot's text would be compared with text read from an
    // earlier plot of the same key.
    if (function == "PlotCreate" && parts->version == "0") plots_.erase(parts->key);

    Watched& plot = plots_[parts->key];
    plot.handle = shown.text;
    plot.last_cell = caller;
    const std::optional<std::string> fresh = read_new(plot);
    if (!fresh) {
        plots_.erase(parts->key);
        return {};
    }
    return gnuplot_notes(*fresh);
}

std::vector<CellNote> PlotMessageReader::settle() {
    std::vector<CellNote> notes;
    for (auto at = plots_.begin(); at != plots_.end();) {
        const std::optional<std::string> fresh = read_new(at->second);
        if (!fresh) {
            // erase returns the entry after the removed one, so this path must not reach ++at.
            at = plots_.erase(at);
            continue;
        }
        for (CallNote& n : gnuplot_notes(*fresh)) notes.push_back({at->second.last_cell, std::move(n)});
        ++at;
    }
    return notes;
}

}  // namespace korvel_sheet
