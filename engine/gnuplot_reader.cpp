// INTERIM: a minimal model so that the tree links while the full model of
// gnuplot's reader is written; whoever writes the full model replaces this
// whole file (it knows only plot/splot '-' sources, datablocks, braces,
// continuations, terminal and output).
#include "engine/gnuplot_reader.h"

#include <cctype>

namespace KORVEL {

struct GnuplotReader::State {
    int blocks = 0;
    std::string datablock_end;
    int braces = 0;
    std::string continued;
    bool cd = false;
    bool pause_mouse = false;
    bool pause_key = false;
    bool multiplot = false;
    bool last_inline = false;
    int last_blocks = 0;
    std::string terminal = "wxt";
    std::optional<std::string> output;
    bool output_open = false;
    std::optional<std::string> print;
};

namespace {

std::string trimmed(const std::string& text) {
    const auto first = text.find_first_not_of(" \t\r");
    if (first == std::string::npos) return std::string();
    return text.substr(first, text.find_last_not_of(" \t\r") - first + 1);
}

std::size_t after_quoted(const std::string& text, std::size_t at) {
    const char quote = text[at];
    std::size_t i = at + 1;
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

std::vector<std::string> split_outside(const std::string& text, char separator, bool nesting) {
    std::vector<std::string> parts(1);
    int depth = 0;
    for (std::size_t i = 0; i < text.size();) {
        const char c = text[i];
        if (c == '"' || c == '\'') {
            const std::size_t end = after_quoted(text, i);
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

std::string first_word(const std::string& s) {
    std::size_t i = 0;
    while (i < s.size() && std::isalpha(static_cast<unsigned char>(s[i]))) ++i;
    return s.substr(0, i);
}

std::optional<std::string> literal_after(const std::string& s, std::size_t at) {
    while (at < s.size() && s[at] == ' ') ++at;
    if (at >= s.size() || (s[at] != '\'' && s[at] != '"')) return std::nullopt;
    const std::size_t end = after_quoted(s, at);
    return s.substr(at + 1, end - at - 2);
}

int blocks_of(const std::string& s) {
    const std::string word = first_word(s);
    if (!(word == "plot" || word == "p" || word == "splot" || word == "sp" || word == "fit" || word == "stats"))
        return 0;
    int blocks = 0;
    bool last_inline = false;
    for (const std::string& element : split_outside(s.substr(word.size()), ',', true)) {
        std::string e = trimmed(element);
        while (!e.empty() && e[0] == '[') {
            const std::size_t close = e.find(']');
            if (close == std::string::npos) break;
            e = trimmed(e.substr(close + 1));
        }
        std::size_t q = e.find_first_of("'\"");
        if (word != "fit" && q != 0) continue;
        if (q == std::string::npos) continue;
        const std::size_t end = after_quoted(e, q);
        const std::string name = e.substr(q + 1, end - q - 2);
        const bool inline_data = name == "-" || (name.empty() && last_inline);
        if (inline_data) ++blocks;
        last_inline = inline_data;
    }
    return blocks;
}

}  // namespace

GnuplotReader::GnuplotReader() : state_(std::make_unique<State>()) {}
GnuplotReader::~GnuplotReader() = default;
GnuplotReader::GnuplotReader(const GnuplotReader& other) : state_(std::make_unique<State>(*other.state_)) {}
GnuplotReader& GnuplotReader::operator=(const GnuplotReader& other) {
    *state_ = *other.state_;
    return *this;
}

void GnuplotReader::take_text(const std::string& text, const IntegerQuery& query) {
    std::size_t from = 0;
    for (;;) {
        const std::size_t end = text.find('\n', from);
        take_line(text.substr(from, end == std::string::npos ? std::string::npos : end - from), query);
        if (end == std::string::npos) break;
        from = end + 1;
    }
}

void GnuplotReader::take_line(const std::string& raw, const IntegerQuery&) {
    State& s = *state_;
    s.cd = false;
    std::string line = raw;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (s.pause_key) {
        s.pause_key = false;
        return;
    }
    if (!s.datablock_end.empty()) {
        if (trimmed(line) == s.datablock_end) s.datablock_end.clear();
        return;
    }
    if (s.blocks > 0) {
        if (trimmed(line) == "e") --s.blocks;
        return;
    }
    if (!line.empty() && line.back() == '\\') {
        line.pop_back();
        s.continued += line;
        return;
    }
    line = s.continued + line;
    s.continued.clear();
    int blocks = 0;
    for (const std::string& statement : split_outside(line, ';', false)) {
        const std::string st = trimmed(statement);
        for (std::size_t i = 0; i < st.size() && st[i] != '#';) {
            if (st[i] == '"' || st[i] == '\'') {
                i = after_quoted(st, i);
                continue;
            }
            if (st[i] == '{') ++s.braces;
            if (st[i] == '}' && s.braces > 0) --s.braces;
            ++i;
        }
        if (!st.empty() && st[0] == '$' && st.find("<<") != std::string::npos) {
            s.datablock_end = trimmed(st.substr(st.find("<<") + 2));
            continue;
        }
        const std::string word = first_word(st);
        if (word == "cd") s.cd = true;
        if (st.rfind("pause mouse", 0) == 0) s.pause_mouse = true;
        if (st.rfind("pause -1", 0) == 0) s.pause_key = true;
        if (st.rfind("set term", 0) == 0 || st.rfind("set t ", 0) == 0) {
            const std::size_t space = st.find(' ', 4);
            std::string rest = space == std::string::npos ? std::string() : trimmed(st.substr(space));
            s.terminal = first_word(rest);
        }
        if (st.rfind("set output", 0) == 0 || st.rfind("set out", 0) == 0 || st.rfind("set o ", 0) == 0) {
            const std::size_t space = st.find(' ', 4);
            const auto file = space == std::string::npos ? std::nullopt : literal_after(st, space);
            if (file) {
                s.output = file;
                s.output_open = true;
            } else {
                s.output_open = false;
            }
        }
        if (st == "unset output") s.output_open = false;
        if (st.rfind("set multiplot", 0) == 0 || st.rfind("set multi", 0) == 0) s.multiplot = true;
        if (st.rfind("unset multiplot", 0) == 0) s.multiplot = false;
        const int b = blocks_of(st);
        if (word == "plot" || word == "p" || word == "splot" || word == "sp") s.last_inline = b > 0;
        blocks += b;
    }
    if (blocks > 0) s.last_blocks = blocks;
    s.blocks += blocks;
}

void GnuplotReader::take_block() {
    if (state_->blocks > 0) --state_->blocks;
}

void GnuplotReader::resume_from_mouse() { state_->pause_mouse = false; }

ReaderPlace GnuplotReader::place() const {
    const State& s = *state_;
    if (s.braces > 0) return ReaderPlace::brace_block;
    if (!s.datablock_end.empty()) return ReaderPlace::datablock;
    if (!s.continued.empty()) return ReaderPlace::continued;
    if (s.blocks > 0) return ReaderPlace::inline_data;
    if (s.pause_key) return ReaderPlace::pause_key;
    return ReaderPlace::command;
}

int GnuplotReader::blocks_expected() const { return state_->blocks; }
bool GnuplotReader::in_pause_mouse() const { return state_->pause_mouse; }
int GnuplotReader::blocks_of_last_inline_read() const { return state_->last_blocks; }
bool GnuplotReader::last_plot_read_inline() const { return state_->last_inline; }
bool GnuplotReader::last_line_changed_folder() const { return state_->cd; }
const std::string& GnuplotReader::terminal() const { return state_->terminal; }
bool GnuplotReader::screen_terminal() const {
    const std::string& t = state_->terminal;
    return t == "wxt" || t == "qt" || t == "x11" || t == "windows" || t == "aqua";
}
const std::optional<std::string>& GnuplotReader::output_file() const { return state_->output; }
bool GnuplotReader::output_open() const { return state_->output_open; }
const std::optional<std::string>& GnuplotReader::print_file() const { return state_->print; }
bool GnuplotReader::in_multiplot() const { return state_->multiplot; }

}  // namespace KORVEL
