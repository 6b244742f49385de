#include "engine/error_output.h"

namespace KORVEL {

ErrorOutput::ErrorOutput(std::string path, std::string frame_stem, std::string loaded_file_prefix)
    : path_(std::move(path)), frame_stem_(std::move(frame_stem)), loaded_file_prefix_(std::move(loaded_file_prefix)) {}

std::string without_loaded_file_place(const std::string& line, const std::string& prefix) {
    if (prefix.empty()) {
        return line;
    }
    const std::string opening = "\"" + prefix;
    const std::size_t start = line.find(opening);
    if (start == std::string::npos) {
        return line;
    }
    // "<prefix>NAME" line DIGITS:
    const std::size_t close = line.find('"', start + opening.size());
    if (close == std::string::npos || line.compare(close, 7, "\" line ") != 0) {
        return line;
    }
    std::size_t digits = close + 7;
    const std::size_t first_digit = digits;
    while (digits < line.size() && line[digits] >= '0' && line[digits] <= '9') {
        ++digits;
    }
    if (digits == first_digit || digits >= line.size() || line[digits] != ':') {
        return line;
    }
    return line.substr(0, start) + "line 0" + line.substr(digits);
}

namespace {

// Where in line a frame start "<stem>-N:[" begins, and its marker
// ("<stem>-N:"); npos when the line holds none.
std::size_t frame_start_in(const std::string& line, const std::string& stem, std::string* marker) {
    if (stem.empty()) {
        return std::string::npos;
    }
    for (std::size_t at = line.find(stem); at != std::string::npos; at = line.find(stem, at + 1)) {
        std::size_t i = at + stem.size();
        if (i >= line.size() || line[i] != '-') {
            continue;
        }
        const std::size_t first_digit = ++i;
        while (i < line.size() && line[i] >= '0' && line[i] <= '9') {
            ++i;
        }
        if (i > first_digit && line.compare(i, 2, ":[") == 0) {
            *marker = line.substr(at, i + 1 - at);
            return at;
        }
    }
    return std::string::npos;
}

// Whether a line inside a frame is one gnuplot printed there: a complaint
// (indented, blank, or the echo of the line it is about) or an answer. A
// program that gnuplot started writes to the same file at its own pace,
// and its lines can land between a frame's start and end.
bool printed_in_frame(const std::string& line, const std::string& stem) {
    return line.find_first_not_of(" \t\r\n") == std::string::npos || line[0] == ' ' || line[0] == '\t' ||
           line.compare(0, 9, "gnuplot> ") == 0 || line.find(stem) != std::string::npos;
}

// Reads go in pieces of this size, so that a file that grew far past the
// bound between two reads never sits in memory whole. On the stack: a query
// looks for its answer many times a millisecond.
constexpr std::size_t read_piece = 16 * 1024;

// The read part is freed once this much more of it has been read: freeing
// goes by whole blocks, and a call per line would cost more than it frees.
constexpr std::uint64_t free_step = 256 * 1024;

}  // namespace

// gnuplot writes each printed text and its line end apart, and another
// writer's whole line can come between the two: after a marker, the rest of
// its line is then the other writer's, and gnuplot's own line end follows.
void ErrorOutput::take_line(std::string line) {
    if (!open_frame_.empty()) {
        take_frame_line(line);
        return;
    }
    if (owed_line_end_ && line == "\n") {
        owed_line_end_ = false;  // the end of the frame-closing line, after a spliced one
        return;
    }
    std::string marker;
    const std::size_t start = frame_start_in(line, frame_stem_, &marker);
    if (cutting_line_) {
        // The end of a line that was too long: left out up to a frame start.
        cutting_line_ = false;
        if (start == std::string::npos) {
            left_out_ += line.size();
            return;
        }
        left_out_ += start;
        line.erase(0, start);
        take_line(line);
        return;
    }
    if (start == std::string::npos) {
        add_message(line);
        return;
    }
    if (start > 0) {
        // A message that ended without its line feed, as gnuplot left it
        // (pause -1 "text" prints none).
        add_message(line.substr(0, start) + '\n');
    }
    open_frame_ = marker;
    in_answer_ = false;
    const std::string rest = line.substr(start + marker.size() + 1);
    if (rest != "\n") {
        take_line(rest);  // gnuplot's line end comes later, inside the frame
    }
}

void ErrorOutput::take_frame_line(const std::string& line) {
    const bool awaited = awaited_.count(open_frame_) != 0;
    const std::string end = open_frame_ + "!";
    const std::size_t end_at = line.find(end);
    if (end_at != std::string::npos) {
        if (awaited) {
            complete_[open_frame_] = std::move(frame_text_) + line.substr(0, end_at);
        }
        open_frame_.clear();
        frame_text_.clear();
        const std::string rest = line.substr(end_at + end.size());
        if (rest != "\n") {
            owed_line_end_ = true;
            take_line(rest);
        }
        return;
    }
    std::string marker;
    if (frame_start_in(line, frame_stem_, &marker) != std::string::npos) {
        // A new frame while one is open: the open one's end never came
        // (gnuplot did not run its last line), and waiting for it would
        // swallow every message from here on.
        open_frame_.clear();
        frame_text_.clear();
        take_line(line);
        return;
    }
    // An answer runs from "<marker><index>:" to "<marker>."; its value may
    // hold line breaks, and every line of it is the frame's.
    const std::string answer_end = open_frame_ + ".";
    const std::size_t closes = line.rfind(answer_end);
    const bool opens = line.find(open_frame_) != std::string::npos;
    if (!in_answer_ && !opens && !printed_in_frame(line, frame_stem_)) {
        add_message(line);
        return;
    }
    std::string own = line;
    if (closes != std::string::npos) {
        in_answer_ = false;
        const std::string rest = line.substr(closes + answer_end.size());
        if (rest != "\n") {
            own = line.substr(0, closes + answer_end.size()) + '\n';
            add_message(rest);
        }
    } else if (opens) {
        in_answer_ = true;
    }
    if (awaited) {
        frame_text_ += own;
    }
}

void ErrorOutput::add_message(const std::string& line) {
    tail_ += without_loaded_file_place(line, loaded_file_prefix_);
}

void ErrorOutput::keep_to_bound() {
    if (tail_.size() <= kept_bytes) {
        return;
    }
    // The kept part starts at a line start; a single line longer than the
    // bound is left out whole.
    std::size_t drop = tail_.size() - kept_bytes;
    if (tail_[drop - 1] != '\n') {
        const std::size_t end = tail_.find('\n', drop);
        drop = end == std::string::npos ? tail_.size() : end + 1;
    }
    if (drop > unread_from_) {
        left_out_ += drop - unread_from_;
    }
    tail_.erase(0, drop);
    unread_from_ = unread_from_ > drop ? unread_from_ - drop : 0;
}

ErrorOutput::~ErrorOutput() { close(); }

void ErrorOutput::close() { file_.close(); }

void ErrorOutput::take_text(const char* data, std::size_t size) {
    partial_.append(data, size);
    // Only whole lines are taken; a line still being written waits. Line
    // ends are kept as line feeds alone, whatever the platform's text mode
    // wrote (CR LF on Windows).
    std::size_t from = 0;
    for (std::size_t end; (end = partial_.find('\n', from)) != std::string::npos; from = end + 1) {
        std::size_t stop = end;
        if (stop > from && partial_[stop - 1] == '\r') {
            --stop;
        }
        take_line(partial_.substr(from, stop - from) + '\n');
    }
    partial_.erase(0, from);
    if (open_frame_.empty() && partial_.size() > kept_bytes) {
        cut_long_line();
    }
    keep_to_bound();
}

void ErrorOutput::cut_long_line() {
    // A line longer than the bound is left out whole, as keep_to_bound
    // would leave it, and so is every untaken line before it: held until
    // its end, it would take memory without bound. Its last bytes stay,
    // since a frame may yet start there.
    const std::size_t room = 256;
    const std::size_t drop = partial_.size() - room;
    left_out_ += drop + (tail_.size() - unread_from_);
    tail_.erase(unread_from_);
    partial_.erase(0, drop);
    cutting_line_ = true;
}

void ErrorOutput::read_new() {
    if (path_.empty()) {
        return;
    }
    if (!file_.is_open() && !file_.open(path_)) {
        return;
    }
    // From where the last read ended: gnuplot only ever appends, and
    // nothing here moves its end, so every byte is read once.
    char buffer[read_piece];
    for (std::size_t got; (got = file_.read_at(offset_, buffer, sizeof buffer)) > 0;) {
        offset_ += got;
        take_text(buffer, got);
    }
    if (offset_ >= freed_ + free_step && file_.free_before(offset_)) {
        freed_ = offset_;
    }
}

void ErrorOutput::await_frame(const std::string& marker) { awaited_.insert(marker); }

std::optional<std::string> ErrorOutput::take_frame(const std::string& marker) {
    const auto found = complete_.find(marker);
    if (found == complete_.end()) {
        return std::nullopt;
    }
    std::string text = std::move(found->second);
    complete_.erase(found);
    awaited_.erase(marker);
    return text;
}

void ErrorOutput::forget_frame(const std::string& marker) {
    awaited_.erase(marker);
    complete_.erase(marker);
}

std::string ErrorOutput::last_line(const std::string& skip) const {
    // A gnuplot that died in the middle of a line still said it.
    const std::string text = tail_ + partial_;
    std::size_t end = text.size();
    while (end > 0) {
        const std::size_t start = text.rfind('\n', end - 1);
        const std::size_t from = start == std::string::npos ? 0 : start + 1;
        std::string line = text.substr(from, end - from);
        const std::size_t first = line.find_first_not_of(" \t\r");
        if (first != std::string::npos && (skip.empty() || line.compare(first, skip.size(), skip) != 0)) {
            const std::size_t last = line.find_last_not_of(" \t\r");
            return line.substr(first, last - first + 1);
        }
        if (start == std::string::npos) {
            break;
        }
        end = start;
    }
    return std::string();
}

std::string ErrorOutput::unread() const {
    const std::string text = tail_.substr(unread_from_);
    if (left_out_ == 0) {
        return text;
    }
    return "[... " + std::to_string(left_out_) + " bytes left out ...]\n" + text;
}

std::string ErrorOutput::take_unread() {
    std::string text = unread();
    unread_from_ = tail_.size();
    left_out_ = 0;
    return text;
}

}  // namespace KORVEL
