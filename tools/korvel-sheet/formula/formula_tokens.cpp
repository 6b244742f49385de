#include "tools/korvel-sheet/formula/formula_tokens.h"

#include <algorithm>

#include "tools/korvel-sheet/formula/cell_value.h"
#include "tools/korvel-sheet/formula/decimal_number.h"
#include "tools/korvel-sheet/formula/ignore_case.h"

namespace korvel_sheet {

namespace {

// The end of a run quoted by the character at `from`, a doubled quote
// staying inside; a run that never closes ends with the text.
size_t quoted_run_end(std::string_view f, size_t from, bool& closed) {
    const char q = f[from];
    for (size_t i = from + 1; i < f.size(); ++i) {
        if (f[i] != q) continue;
        if (i + 1 < f.size() && f[i + 1] == q) {
            ++i;
            continue;
        }
        closed = true;
        return i + 1;
    }
    closed = false;
    return f.size();
}

size_t quoted_run_end(std::string_view f, size_t from) {
    bool closed = false;
    return quoted_run_end(f, from, closed);
}

// Where the first `c` outside single quotes stands in `s`, or npos; `last`
// asks for the last one instead.
size_t find_unquoted(std::string_view s, char c, bool last) {
    size_t found = std::string_view::npos;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '\'') {
            i = quoted_run_end(s, i) - 1;
        } else if (s[i] == c) {
            found = i;
            if (!last) break;
        }
    }
    return found;
}

// One side of a bracket reference: [$]Sheet.A1, .A1, 'My data'.$B$2.
BracketReference::Part bracket_part(std::string_view part) {
    BracketReference::Part p;
    const size_t dot = find_unquoted(part, '.', true);
    if (dot == std::string_view::npos) {
        p.cell = part;
        return p;
    }
    p.cell = part.substr(dot + 1);
    std::string_view sheet = part.substr(0, dot);
    if (!sheet.empty() && sheet[0] == '$') sheet.remove_prefix(1);
    if (sheet.empty()) return p;
    p.has_sheet = true;
    if (sheet[0] == '\'') {
        // A quoted name loses both its ends, closed or not.
        for (size_t i = 1; i + 1 < sheet.size(); ++i) {
            p.sheet += sheet[i];
            if (sheet[i] == '\'' && sheet[i + 1] == '\'') ++i;
        }
    } else {
        p.sheet = std::string(sheet);
    }
    return p;
}

}  // namespace

size_t FormulaTokenizer::quoted_end(size_t from, bool& closed) const { return quoted_run_end(formula_, from, closed); }

// A number in the runner's syntax follows the decimal grammar. The stored
// forms' rewrites never read a number's value, so there it runs as far as a
// name would: 1E5x is one token, passed on whole.
void FormulaTokenizer::read_number(FormulaToken& t) {
    t.kind = FormulaToken::Kind::number;
    if (dialect_ != FormulaDialect::excel) {
        while (pos_ < formula_.size() &&
               (formula_chars::stored.of[static_cast<unsigned char>(formula_[pos_])] & formula_chars::name_char))
            ++pos_;
        return;
    }
    const DecimalScan scan = scan_decimal(formula_, pos_);
    if (scan.mantissa_digits == 0) {
        t.broken = true;
        t.flaw = pos_;
        pos_ = std::max(scan.end, pos_ + 1);
        return;
    }
    if (scan.bare_exponent) {
        t.broken = true;
        t.flaw = *scan.bare_exponent;
    }
    pos_ = scan.end;
}

// #N/A, #DIV/0! and the others, in any letter case, as Excel takes them in a
// formula and LibreOffice stores a cell's error value.
void FormulaTokenizer::read_error(FormulaToken& t) {
    t.kind = FormulaToken::Kind::error;
    for (ErrorCode code : error_codes) {
        const std::string written = error_text(code);
        if (equals_ignoring_case(formula_.substr(pos_, written.size()), written)) {
            t.error = static_cast<unsigned char>(code);
            pos_ += written.size();
            return;
        }
    }
    t.broken = true;
    ++pos_;
}

// Quoted runs inside are taken whole, so a ']' in a sheet's name does not
// close the reference.
void FormulaTokenizer::read_bracket(FormulaToken& t) {
    t.kind = FormulaToken::Kind::bracket;
    t.broken = true;
    bool closed = true;
    for (++pos_; pos_ < formula_.size();) {
        const char d = formula_[pos_];
        if (d == ']') {
            ++pos_;
            t.broken = false;
            return;
        }
        pos_ = d == '"' || d == '\'' ? quoted_end(pos_, closed) : pos_ + 1;
    }
}

void FormulaTokenizer::read_other(FormulaToken& t, char c) {
    if (c == '"' || c == '\'') {
        bool closed = true;
        t.kind = c == '"' ? FormulaToken::Kind::text : FormulaToken::Kind::quoted_name;
        pos_ = quoted_end(pos_, closed);
        t.broken = !closed;
    } else if ((c >= '0' && c <= '9') || c == '.') {
        read_number(t);
    } else if (c == '#' && dialect_ == FormulaDialect::excel) {
        read_error(t);
    } else if (c == '[' && dialect_ == FormulaDialect::open_formula) {
        read_bracket(t);
    } else {
        t.kind = FormulaToken::Kind::symbol;
        const char d = pos_ + 1 < formula_.size() ? formula_[pos_ + 1] : '\0';
        pos_ += (c == '<' && (d == '>' || d == '=')) || (c == '>' && d == '=') ? 2 : 1;
    }
    t.end = pos_;
}

void append_unquoted(std::string& out, std::string_view quoted) {
    const char q = quoted[0];
    size_t i = 1;
    for (;;) {
        const size_t close = quoted.find(q, i);
        if (close == std::string_view::npos) {
            out += quoted.substr(i);
            return;
        }
        out += quoted.substr(i, close - i);
        if (close + 1 >= quoted.size() || quoted[close + 1] != q) return;
        out += q;
        i = close + 2;
    }
}

BracketReference read_bracket_reference(std::string_view bracket, bool closed) {
    std::string_view inside = bracket.substr(1, bracket.size() - (closed ? 2 : 1));
    BracketReference r;
    const size_t colon = find_unquoted(inside, ':', false);
    r.first = bracket_part(inside.substr(0, colon));
    if (colon == std::string_view::npos) return r;
    r.range = true;
    r.second = bracket_part(inside.substr(colon + 1));
    return r;
}

}  // namespace korvel_sheet
