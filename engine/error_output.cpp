#include "engine/error_output.h"

#include <filesystem>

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

void ErrorOutput::take_line(std::string line) {
    if (!open_frame_.empty()) {
        if (line == open_frame_ + "!\n") {
            if (awaited_.count(open_frame_) != 0) {
                complete_[open_frame_] = std::move(frame_text_);
            }
            open_frame_.clear();
            frame_text_.clear();
        } else {
            frame_text_ += line;
        }
        return;
    }
    if (!frame_stem_.empty() && line.compare(0, frame_stem_.size(), frame_stem_) == 0 && line.size() >= 3 &&
        line.compare(line.size() - 2, 2, "[\n") == 0) {
        open_frame_ = line.substr(0, line.size() - 2);
        return;
    }
    tail_ += without_loaded_file_place(line, loaded_file_prefix_);
}

ErrorOutput::~ErrorOutput() { close(); }

void ErrorOutput::close() {
    if (file_ != nullptr) {
        std::fclose(file_);
        file_ = nullptr;
    }
}

void ErrorOutput::read_new() {
    if (path_.empty()) {
        return;
    }
    if (file_ == nullptr && (file_ = std::fopen(path_.c_str(), "rb")) == nullptr) {
        return;
    }
    // Where the last read ended: after the file was emptied, its start.
    std::clearerr(file_);
    if (std::fseek(file_, static_cast<long>(offset_), SEEK_SET) != 0) {
        return;
    }
    char buffer[8192];
    for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, file_)) > 0;) {
        partial_.append(buffer, got);
        offset_ += got;
    }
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
    if (tail_.size() > kept_bytes) {
        const std::size_t drop = tail_.size() - kept_bytes;
        tail_.erase(0, drop);
        unread_from_ = unread_from_ > drop ? unread_from_ - drop : 0;
    }
}

void ErrorOutput::shrink_file() {
    // gnuplot appends, so once the file is emptied its next lines start at
    // the beginning again: a chatty gnuplot never fills the disk.
    if (path_.empty() || offset_ <= kept_bytes || !partial_.empty()) {
        return;
    }
    std::error_code ignored;
    std::filesystem::resize_file(path_, 0, ignored);
    if (!ignored) {
        offset_ = 0;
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

std::string ErrorOutput::unread() const { return tail_.substr(unread_from_); }

std::string ErrorOutput::take_unread() {
    std::string text = tail_.substr(unread_from_);
    unread_from_ = tail_.size();
    return text;
}

}  // namespace KORVEL
