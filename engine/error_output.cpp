#include "engine/error_output.h"

#include <filesystem>
#include <fstream>

namespace KORVEL {

ErrorOutput::ErrorOutput(std::string path, std::string frame_stem)
    : path_(std::move(path)), frame_stem_(std::move(frame_stem)) {}

void ErrorOutput::take_line(const std::string& line) {
    if (line.compare(0, frame_stem_.size(), frame_stem_) == 0 && line.size() >= frame_stem_.size() + 2) {
        const char bracket = line[line.size() - 2];
        if (bracket == '{' || bracket == '}') {
            in_frame_ = bracket == '{';
            return;
        }
    }
    if (!in_frame_) {
        tail_ += line;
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
        std::size_t start = 0;
        for (std::size_t end; (end = partial_.find('\n', start)) != std::string::npos; start = end + 1) {
            take_line(partial_.substr(start, end + 1 - start));
        }
        partial_.erase(0, start);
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
    const std::string text = in_frame_ ? tail_ : tail_ + partial_;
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
    return tail_.substr(unread_from_);
}

std::string ErrorOutput::take_unread() {
    std::string text = tail_.substr(unread_from_);
    unread_from_ = tail_.size();
    return text;
}

}  // namespace KORVEL
