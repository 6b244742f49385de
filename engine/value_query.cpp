#include "engine/value_query.h"

#include <atomic>
#include <cstdio>
#include <random>

#include "engine/korvel.h"
#include "engine/text_or_empty.h"
#include "engine/text_routines.h"

namespace KORVEL {

namespace {

// The answer's format with its index written in place of "%d".
std::string with_index(const std::string& format, std::size_t index) {
    std::string text = format;
    text.replace(text.find("%d"), 2, std::to_string(index));
    return text;
}

std::string quoted(const std::string& text) { return "\"" + escape_double_quoted(text) + "\""; }

std::string frame_start(const std::string& marker) { return "printerr " + quoted(marker + "["); }

}  // namespace

const std::string& query_marker_stem() {
    static const std::string stem = [] {
        std::random_device seed;
        std::mt19937_64 pick((static_cast<std::uint64_t>(seed()) << 32) ^ seed());
        // Short, since gnuplot reads every byte of it one at a time; random
        // enough that nothing gnuplot prints by chance starts with it.
        char text[16];
        std::snprintf(text, sizeof text, "k%08llx", static_cast<unsigned long long>(pick() & 0xffffffffULL));
        return std::string(text);
    }();
    return stem;
}

std::string next_query_marker() {
    // Plots on different threads number their queries from the one count.
    static std::atomic<unsigned long> serial{0};
    return query_marker_stem() + "-" + std::to_string(++serial) + ":";
}

std::vector<std::string> value_query_lines(const std::vector<const char*>& names, const char* format,
                                           const std::string& marker) {
    // gnuplot reads its input a byte at a time, so every byte of these lines
    // costs it: the per-name work is one function, defined once per query,
    // and each name costs one short line. A value that sprintf cannot take
    // ends only its own line, and its answer is then simply missing.
    const std::string answer = escape_double_quoted(marker + "%d:%" + text_or_empty(format) + marker + ".");
    const std::string undefined = escape_double_quoted(marker + "%d:" + no_value_text + marker + ".");
    std::vector<std::string> lines;
    if (names.empty()) {
        lines.push_back(frame_start(marker) + ";printerr " + quoted(marker + "!"));
        return lines;
    }
    if (names.size() == 1) {
        // One name: the expression itself is shorter than a function for it.
        const std::string name = quoted(text_or_empty(names[0]));
        lines.push_back(frame_start(marker) + ";printerr exists(" + name + ")?sprintf(\"" + with_index(answer, 1) +
                        "\",value(" + name + ")):\"" + with_index(undefined, 1) + "\"");
    } else {
        lines.push_back(frame_start(marker) + ";_korvel(n,i)=exists(n)?sprintf(\"" + answer +
                        "\",i,value(n)):sprintf(\"" + undefined + "\",i)");
        for (std::size_t i = 0; i < names.size(); ++i) {
            lines.push_back("printerr _korvel(" + quoted(text_or_empty(names[i])) + "," + std::to_string(i + 1) + ")");
        }
    }
    // The errors of this query's own lines are not left for the user's tests.
    lines.push_back("printerr " + quoted(marker + "!") + ";reset errors");
    return lines;
}

std::vector<std::string> expression_query_lines(const std::vector<std::string>& expressions,
                                                const std::string& marker) {
    // One line each, so that an expression gnuplot cannot evaluate costs
    // only its own answer.
    std::vector<std::string> lines{frame_start(marker)};
    for (std::size_t i = 0; i < expressions.size(); ++i) {
        lines.push_back("printerr sprintf(" + quoted(marker + std::to_string(i + 1) + ":%.17g" + marker + ".") + ",(" +
                        expressions[i] + "))");
    }
    lines.push_back("printerr " + quoted(marker + "!") + ";reset errors");
    return lines;
}

std::vector<std::string> parse_answers(const std::string& frame, std::size_t count, const std::string& marker) {
    std::vector<std::string> answers(count, no_value_text);
    const std::string end = marker + ".\n";
    std::size_t at = 0;
    while ((at = frame.find(marker, at)) != std::string::npos) {
        // marker, the index, ':', the value, marker + "." and the line end
        std::size_t digits = at + marker.size();
        std::size_t index = 0;
        const std::size_t first_digit = digits;
        while (digits < frame.size() && frame[digits] >= '0' && frame[digits] <= '9') {
            index = index * 10 + static_cast<std::size_t>(frame[digits++] - '0');
        }
        if (digits == first_digit || digits >= frame.size() || frame[digits] != ':') {
            at = digits;
            continue;
        }
        const std::size_t from = digits + 1;
        const std::size_t to = frame.find(end, from);
        if (to == std::string::npos) {
            break;
        }
        if (index >= 1 && index <= count) {
            answers[index - 1] = frame.substr(from, to - from);
        }
        at = to + end.size();
    }
    return answers;
}

}  // namespace KORVEL
