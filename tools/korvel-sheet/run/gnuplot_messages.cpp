#include "tools/korvel-sheet/run/gnuplot_messages.h"

#include <cctype>
#include <optional>

namespace korvel_sheet {

namespace {

constexpr char blanks[] = " \t\r";

std::string trimmed(const std::string& text) {
    const auto first = text.find_first_not_of(blanks);
    if (first == std::string::npos) return std::string();
    return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

std::string right_trimmed(const std::string& line) {
    const auto last = line.find_last_not_of(blanks);
    return last == std::string::npos ? std::string() : line.substr(0, last + 1);
}

// Where "line N:" ends in a trimmed line that gnuplot's message routines
// wrote: at its start, or after the quoted name of the file being loaded.
std::optional<size_t> message_start(const std::string& line) {
    size_t at = 0;
    if (!line.empty() && line[0] == '"') {
        const size_t close = line.find("\" line ", 1);
        if (close == std::string::npos) return std::nullopt;
        at = close + 2;
    }
    if (line.compare(at, 5, "line ") != 0) return std::nullopt;
    size_t i = at + 5;
    const size_t digits = i;
    while (i < line.size() && std::isdigit(static_cast<unsigned char>(line[i]))) ++i;
    if (i == digits || i >= line.size() || line[i] != ':') return std::nullopt;
    return i + 1;
}

// "line 0:          cannot open file" as "line 0: cannot open file": gnuplot
// pads some messages to line up under its prompt.
std::string message_text(const std::string& line, size_t after_colon) {
    const size_t rest = line.find_first_not_of(blanks, after_colon);
    if (rest == std::string::npos) return "gnuplot: " + line;
    return "gnuplot: " + line.substr(0, after_colon) + " " + line.substr(rest);
}

// Where a message starts after other text on its line: output written
// without a line end ("abc" of `system "printf abc >&2"`) and then gnuplot's
// message, padded as always with blanks to line up under its prompt.
std::optional<size_t> padded_message_start(const std::string& line) {
    for (size_t at = line.find("  ", 0); at != std::string::npos; at = line.find("  ", at + 1)) {
        const size_t begin = line.find_first_not_of(blanks, at);
        if (begin == std::string::npos) return std::nullopt;
        if (message_start(line.substr(begin))) return begin;
    }
    return std::nullopt;
}

}  // namespace

std::vector<CallNote> gnuplot_notes(const std::string& text) {
    std::vector<CallNote> notes;
    // An echoed command and the caret under it, waiting for the message
    // that decides their level.
    std::vector<CallNote> echo;
    auto flush_echo = [&](CallNote::Level level) {
        if (!echo.empty()) echo.front().level = level;
        notes.insert(notes.end(), echo.begin(), echo.end());
        echo.clear();
    };
    bool in_error = false;  // the lines that follow continue an error
    size_t begin = 0;
    while (begin < text.size()) {
        size_t end = text.find('\n', begin);
        if (end == std::string::npos) end = text.size();
        std::string raw = right_trimmed(text.substr(begin, end - begin));
        begin = end + 1;
        std::string line = trimmed(raw);
        if (!line.empty() && !message_start(line) && line.rfind("gnuplot> ", 0) != 0) {
            if (const auto at = padded_message_start(line)) {
                flush_echo(CallNote::Level::detail);
                notes.push_back({CallNote::Level::detail, "gnuplot: " + right_trimmed(line.substr(0, *at))});
                in_error = false;
                line = line.substr(*at);
                raw = line;
            }
        }
        if (line.empty()) {
            // gnuplot ends each message with a blank line.
            flush_echo(CallNote::Level::detail);
            in_error = false;
        } else if (line.rfind("gnuplot> ", 0) == 0) {
            flush_echo(CallNote::Level::detail);
            echo.push_back({CallNote::Level::detail, line});
            in_error = false;
        } else if (const auto after = message_start(line)) {
            const bool warning = line.find("warning:", *after) != std::string::npos;
            const CallNote::Level level = warning ? CallNote::Level::warning : CallNote::Level::error;
            flush_echo(level);
            notes.push_back({level, message_text(line, *after)});
            in_error = !warning;
        } else if (in_error) {
            notes.push_back({CallNote::Level::error, "gnuplot: " + line});
        } else if (line == "^" && !echo.empty()) {
            // Kept where gnuplot put it, under the echo printed above it.
            echo.push_back({CallNote::Level::detail, raw});
        } else {
            flush_echo(CallNote::Level::detail);
            notes.push_back({CallNote::Level::detail, "gnuplot: " + raw});
        }
    }
    flush_echo(CallNote::Level::detail);
    return notes;
}

}  // namespace korvel_sheet
