#include "tools/korvel-sheet/gnuplot_input.h"

#include <cctype>
#include <vector>

namespace korvel_sheet {

std::string trimmed(const std::string& text) {
    constexpr char blanks[] = " \t\r";
    const auto first = text.find_first_not_of(blanks);
    if (first == std::string::npos) return std::string();
    return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

namespace {

// Where the quoted text that starts at `at` ends (just after its closing
// quote, or the end of the text). Inside "...", a backslash escapes; inside
// '...', a doubled quote stands for one, as gnuplot reads them.
size_t after_quoted(const std::string& text, size_t at) {
    const char quote = text[at];
    size_t i = at + 1;
    while (i < text.size()) {
        if (quote == '"' && text[i] == '\\') {
            i += 2;
        } else if (text[i] == quote) {
            if (quote == '\'' && i + 1 < text.size() && text[i + 1] == '\'')
                i += 2;
            else
                return i + 1;
        } else {
            ++i;
        }
    }
    return text.size();
}

// The parts of a text between the separators that stand outside quotes and,
// when `nesting`, outside brackets of any kind; a '#' outside quotes ends it.
std::vector<std::string> split_outside(const std::string& text, char separator, bool nesting) {
    std::vector<std::string> parts(1);
    int depth = 0;
    for (size_t i = 0; i < text.size();) {
        const char c = text[i];
        if (c == '"' || c == '\'') {
            const size_t end = after_quoted(text, i);
            parts.back() += text.substr(i, end - i);
            i = end;
            continue;
        }
        if (c == '#') break;
        if (nesting && (c == '(' || c == '[' || c == '{')) ++depth;
        if (nesting && (c == ')' || c == ']' || c == '}') && depth > 0) --depth;
        if (c == separator && depth == 0)
            parts.emplace_back();
        else
            parts.back() += c;
        ++i;
    }
    return parts;
}

// The command word a statement begins with.
std::string first_word(const std::string& statement) {
    size_t i = 0;
    while (i < statement.size() && std::isalpha(static_cast<unsigned char>(statement[i]))) ++i;
    return statement.substr(0, i);
}

// Whether `word` names `command` as gnuplot takes it: at least `shortest`
// letters of it.
bool abbreviates(const std::string& word, const std::string& command, size_t shortest) {
    return word.size() >= shortest && word.size() <= command.size() && command.compare(0, word.size(), word) == 0;
}

// A plot element without the ranges and the iteration before its source.
std::string source_part(std::string element) {
    for (;;) {
        element = trimmed(element);
        if (!element.empty() && element[0] == '[') {
            const size_t close = element.find(']');
            if (close == std::string::npos) return element;
            element = element.substr(close + 1);
        } else if (element.compare(0, 3, "for") == 0 && element.size() > 3 &&
                   (element[3] == '[' || element[3] == ' ')) {
            element = element.substr(3);
            const size_t open = element.find('[');
            const size_t close = element.find(']');
            if (open == std::string::npos || close == std::string::npos) return element;
            element = element.substr(close + 1);
        } else {
            return element;
        }
    }
}

}  // namespace

int inline_blocks_read_by(const std::string& statement) {
    const std::string s = trimmed(statement);
    const std::string word = first_word(s);
    if (!abbreviates(word, "plot", 1) && !abbreviates(word, "splot", 2)) return 0;
    int blocks = 0;
    bool last_file_inline = false;
    for (const std::string& element : split_outside(s.substr(word.size()), ',', true)) {
        const std::string source = source_part(element);
        if (source.empty() || (source[0] != '"' && source[0] != '\'')) continue;
        const std::string name = source.substr(1, after_quoted(source, 0) - 2);
        // '' names the file before it again: another block when that was '-'.
        const bool inline_data = name == "-" || (name.empty() && last_file_inline);
        if (inline_data) ++blocks;
        last_file_inline = inline_data;
    }
    return blocks;
}

void GnuplotInput::send_lines(const std::string& text) {
    size_t begin = 0;
    for (;;) {
        const size_t end = text.find('\n', begin);
        take_line(text.substr(begin, end == std::string::npos ? std::string::npos : end - begin));
        if (end == std::string::npos) break;
        begin = end + 1;
    }
}

void GnuplotInput::send_inline_block() {
    if (inline_blocks_ > 0) --inline_blocks_;
}

bool GnuplotInput::awaits_command() const {
    return inline_blocks_ == 0 && datablock_end_.empty() && open_braces_ == 0 && continued_.empty();
}

void GnuplotInput::take_line(const std::string& raw) {
    std::string line = raw;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!datablock_end_.empty()) {
        if (trimmed(line) == datablock_end_) datablock_end_.clear();
        return;
    }
    if (inline_blocks_ > 0) {
        if (trimmed(line) == "e") --inline_blocks_;
        return;
    }
    if (!line.empty() && line.back() == '\\') {
        line.pop_back();
        continued_ += line;
        return;
    }
    line = continued_ + line;
    continued_.clear();
    for (const std::string& statement : split_outside(line, ';', false)) take_statement(statement);
}

void GnuplotInput::take_statement(const std::string& statement) {
    const std::string s = trimmed(statement);
    for (size_t i = 0; i < s.size() && s[i] != '#';) {
        if (s[i] == '"' || s[i] == '\'') {
            i = after_quoted(s, i);
            continue;
        }
        if (s[i] == '{') ++open_braces_;
        if (s[i] == '}' && open_braces_ > 0) --open_braces_;
        ++i;
    }
    // A datablock: "$name << END", then its lines up to END.
    if (!s.empty() && s[0] == '$') {
        const size_t arrows = s.find("<<");
        if (arrows != std::string::npos) {
            datablock_end_ = trimmed(s.substr(arrows + 2));
            return;
        }
    }
    inline_blocks_ += inline_blocks_read_by(s);
}

}  // namespace korvel_sheet
