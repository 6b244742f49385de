#include "engine/gnuplot_errors.h"

#include <cstddef>

namespace KORVEL {

namespace {

constexpr char blanks[] = " \t\r";
constexpr char prompt[] = "gnuplot> ";

std::string trimmed(const std::string& text) {
    const std::size_t first = text.find_first_not_of(blanks);
    if (first == std::string::npos) {
        return std::string();
    }
    return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

// Where the text after "line N:" starts, or npos when line is no message.
std::size_t message_text_start(const std::string& line) {
    std::size_t at = 0;
    if (!line.empty() && line[0] == '"') {
        const std::size_t close = line.find("\" line ", 1);
        if (close == std::string::npos) {
            return std::string::npos;
        }
        at = close + 2;
    }
    if (line.compare(at, 5, "line ") != 0) {
        return std::string::npos;
    }
    std::size_t i = at + 5;
    const std::size_t digits = i;
    while (i < line.size() && line[i] >= '0' && line[i] <= '9') {
        ++i;
    }
    if (i == digits || i >= line.size() || line[i] != ':') {
        return std::string::npos;
    }
    return i + 1;
}

// A caret line is blanks and one '^': it points into the echoed command.
bool is_caret(const std::string& line) { return line == "^"; }

}  // namespace

std::optional<std::string> first_gnuplot_error(const std::string& messages) {
    std::string echoed;  // the last command gnuplot echoed, until a blank line ends its message
    std::size_t begin = 0;
    while (begin < messages.size()) {
        std::size_t end = messages.find('\n', begin);
        if (end == std::string::npos) {
            end = messages.size();
        }
        const std::string line = trimmed(messages.substr(begin, end - begin));
        begin = end + 1;
        if (line.empty()) {
            echoed.clear();
            continue;
        }
        const std::size_t text = message_text_start(line);
        if (text == std::string::npos) {
            if (!is_caret(line)) {
                // A terminal's gnuplot echoes the command after its prompt.
                echoed = line.rfind(prompt, 0) == 0 ? line.substr(sizeof prompt - 1) : line;
            }
            continue;
        }
        const std::size_t rest = line.find_first_not_of(blanks, text);
        const std::string body = rest == std::string::npos ? std::string() : line.substr(rest);
        if (body.rfind("warning:", 0) == 0) {
            echoed.clear();
            continue;
        }
        std::string error = "gnuplot: " + line.substr(0, text) + " " + body;
        if (!echoed.empty()) {
            error += " (in: " + echoed + ")";
        }
        return error;
    }
    return std::nullopt;
}

}  // namespace KORVEL
