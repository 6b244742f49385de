#include "engine/error_output.h"

#include <filesystem>
#include <fstream>

namespace KORVEL {

ErrorOutput::ErrorOutput(std::string path) : path_(std::move(path)) {}

void ErrorOutput::drop_last_messages(std::size_t count) {
    if (count == 0) {
        return;
    }
    read_new();
    for (; count > 0; --count) {
        // "...\n<blanks>line N: text\n\n" at the very end.
        if (tail_.size() < unread_from_ + 2 || tail_.compare(tail_.size() - 2, 2, "\n\n") != 0) {
            return;
        }
        // The message line ends at size - 2; find the line end before it.
        const std::size_t before = tail_.size() >= 3 ? tail_.rfind('\n', tail_.size() - 3) : std::string::npos;
        const std::size_t start = before == std::string::npos ? 0 : before + 1;
        if (start < unread_from_ || tail_.find("line ", start) == std::string::npos ||
            tail_.find("line ", start) > tail_.find_first_not_of(' ', start)) {
            return;
        }
        tail_.erase(start);
    }
}

void ErrorOutput::read_new() {
    if (path_.empty()) {
        return;
    }
    std::ifstream in(path_, std::ios::binary);
    if (!in) {
        return;
    }
    in.seekg(static_cast<std::streamoff>(offset_));
    char buffer[8192];
    while (in.read(buffer, sizeof buffer) || in.gcount() > 0) {
        partial_.append(buffer, static_cast<std::size_t>(in.gcount()));
        offset_ += static_cast<std::uint64_t>(in.gcount());
        // Only whole lines join the tail; a line still being written waits.
        // Line ends are kept as line feeds alone, whatever the platform's
        // text mode wrote (CR LF on Windows).
        const std::size_t whole = partial_.rfind('\n');
        if (whole != std::string::npos) {
            for (std::size_t i = 0; i <= whole; ++i) {
                if (!(partial_[i] == '\r' && i + 1 <= whole && partial_[i + 1] == '\n')) {
                    tail_ += partial_[i];
                }
            }
            partial_.erase(0, whole + 1);
        }
    }
    if (tail_.size() > kept_bytes) {
        const std::size_t drop = tail_.size() - kept_bytes;
        tail_.erase(0, drop);
        unread_from_ = unread_from_ > drop ? unread_from_ - drop : 0;
    }
    // gnuplot appends, so once the file is emptied its next lines start at
    // the beginning again: a chatty gnuplot never fills the disk.
    if (offset_ > kept_bytes) {
        std::error_code ignored;
        std::filesystem::resize_file(path_, 0, ignored);
        if (!ignored) {
            offset_ = 0;
        }
    }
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
