#include "engine/text_routines.h"

#include <locale>
#include <sstream>

#include "engine/korvel.h"

namespace KORVEL {

std::string replace_all(std::string text, const std::string& from, const std::string& to) {
    if (text.empty() || from.empty()) {
        return text;
    }
    std::string::size_type at = text.find(from);
    while (at != std::string::npos) {
        text.replace(at, from.size(), to);
        const std::string::size_type resume = at + to.size();
        if (resume >= text.size()) {
            break;
        }
        at = text.find(from, resume);
    }
    return text;
}

void trim_spaces(std::string& text) {
    const std::string::size_type first = text.find_first_not_of(' ');
    if (first == std::string::npos) {
        text.clear();
        return;
    }
    const std::string::size_type last = text.find_last_not_of(' ');
    text = text.substr(first, last - first + 1);
}

double text_to_double(const std::string& text) {
    std::istringstream in(text);
    // gnuplot writes and reads numbers with a point and without grouping,
    // whatever global locale the host program has chosen.
    in.imbue(std::locale::classic());
    double number = 0;
    if (!(in >> number)) {
        return no_value_number;
    }
    return number;
}

namespace {

template <class Number>
std::string number_text(Number number) {
    std::ostringstream out;
    out.imbue(std::locale::classic());
    out.precision(16);
    out << number;
    if (!out) {
        return no_value_text;
    }
    return out.str();
}

}  // namespace

std::string to_text(int number) {
    // A default stream writes an int as its plain decimal digits, and never
    // fails at it; std::to_string writes the same without building a stream,
    // which matters because every worksheet call makes a handle.
    return std::to_string(number);
}

std::string to_text(double number) { return number_text(number); }

std::string escape_double_quoted(const std::string& text) {
    std::string escaped;
    escaped.reserve(text.size() + 8);
    for (const char c : text) {
        switch (c) {
            case '\\': escaped += "\\\\"; break;
            case '"': escaped += "\\\""; break;
            // gnuplot runs a backquoted text inside double quotes as a shell
            // command; escaped, it is a plain backquote.
            case '`': escaped += "\\`"; break;
            case '\n': escaped += "\\n"; break;
            case '\r': escaped += "\\r"; break;
            default: escaped += c; break;
        }
    }
    return escaped;
}

std::string escape_single_quoted(const std::string& text) { return replace_all(text, "'", "''"); }

std::string gnuplot_string_literal(const std::string& text) {
    if (text.find_first_of("\r\n") == std::string::npos) {
        return "'" + escape_single_quoted(text) + "'";
    }
    return "\"" + escape_double_quoted(text) + "\"";
}

}  // namespace KORVEL
