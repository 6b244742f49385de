#ifndef KORVEL_SHEET_FORMULA_TOKENS_H
#define KORVEL_SHEET_FORMULA_TOKENS_H

// The one reader of formula text: it cuts a formula into tokens, in any of
// the three forms the runner meets. The parser reads the runner's syntax
// through it, and the .xlsx and .ods readers rewrite their files' stored
// forms into that syntax token by token (formula_dialect.h).

#include <cstddef>
#include <string>
#include <string_view>

namespace korvel_sheet {

enum class FormulaDialect : unsigned char {
    // The runner's syntax, as a user types a formula and a CSV book holds it:
    // "=" first, Excel's A1 references, Sheet!A1, "," between arguments.
    excel,
    // A .xlsx <f> text, as Excel and LibreOffice both write it: no "=", and
    // names that may carry storage prefixes (_xll.PlotVec) or be calls of
    // TRUE() and FALSE().
    ooxml,
    // An .ods table:formula, OpenFormula: of:=PLOTVEC([.B6];;[Data.A1:.A9]).
    open_formula,
};

struct FormulaToken {
    enum class Kind : unsigned char {
        end,          // past the last token; begin is the formula's size
        number,       // 12, .5, 1.5e3
        text,         // "a ""quoted"" text", quotes included
        quoted_name,  // 'My data', quotes included
        name,         // a function, cell, sheet, TRUE or unknown name: PlotVec, $A$1, Sheet.1
        error,        // an error constant, #N/A; in the runner's syntax only
        bracket,      // an OpenFormula reference, [.A1:.B2], brackets included
        symbol,       // any other character, or one of the comparisons <= >= <>
    };
    Kind kind = Kind::end;
    // A text, quoted name or bracket that never closes (it runs to the end),
    // an unknown error constant (just its '#'), a number its grammar refuses.
    bool broken = false;
    unsigned char error = 0;  // an error constant's ErrorCode
    char lead = '\0';         // the first character; '\0' for the end
    size_t begin = 0, end = 0;
    size_t flaw = 0;  // where a broken number's grammar breaks: its begin when it has no digit

    size_t size() const { return end - begin; }
};

namespace formula_chars {

// What each byte may be, as bits: a table per kind of dialect, since the
// parser asks for every character of every formula.
enum : unsigned char { blank = 1, name_start = 2, name_char = 4 };

struct Classes {
    unsigned char of[256] = {};
};

// Blanks: the runner's syntax knows spaces and tabs; a stored formula may
// also hold the line breaks of a formula written on several lines, which
// pass through its rewrite as they are. Names: in the runner's syntax a name
// is ASCII; in the stored forms it may also hold a backslash and any byte of
// a non-ASCII character, which the rewrites pass on as part of the name (and
// the parser then refuses).
constexpr Classes classes(bool stored) {
    Classes t;
    for (int c = 0; c < 256; ++c) {
        const bool start = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c == '$' ||
                           (stored && (c == '\\' || c >= 0x80));
        const bool inside = start || (c >= '0' && c <= '9') || c == '.';
        const bool space = c == ' ' || c == '\t' || (stored && (c == '\n' || c == '\r'));
        t.of[c] = static_cast<unsigned char>((space ? blank : 0) | (start ? name_start : 0) | (inside ? name_char : 0));
    }
    return t;
}

inline constexpr Classes runner = classes(false);
inline constexpr Classes stored = classes(true);

}  // namespace formula_chars

// Reads one formula, or its rest from `from`, token after token.
class FormulaTokenizer {
public:
    FormulaTokenizer(std::string_view formula, FormulaDialect dialect, size_t from = 0)
        : formula_(formula), dialect_(dialect), pos_(from) {}

    // The next token, the blanks before it skipped. A token that stands
    // right after the one before has begin == that one's end, which is how a
    // reader tells Data!A1 and A1:B2 from the same with blanks between.
    FormulaToken next() {
        FormulaToken t;
        next(t);
        return t;
    }
    // The same, written over `t`: the parser keeps one token and reads into
    // it, as copying a fresh one costs it a stall on every token. Blanks,
    // names and the one-character symbols are read here, inline.
    void next(FormulaToken& t) {
        const formula_chars::Classes& classes =
            dialect_ == FormulaDialect::excel ? formula_chars::runner : formula_chars::stored;
        const char* const s = formula_.data();
        const size_t n = formula_.size();
        size_t i = pos_;
        while (i < n && (classes.of[static_cast<unsigned char>(s[i])] & formula_chars::blank)) ++i;
        t.broken = false;
        t.error = 0;
        t.flaw = 0;
        t.begin = i;
        if (i >= n) {
            t.kind = FormulaToken::Kind::end;
            t.lead = '\0';
            t.end = pos_ = n;
            return;
        }
        const char c = s[i];
        t.lead = c;
        if (classes.of[static_cast<unsigned char>(c)] & formula_chars::name_start) {
            t.kind = FormulaToken::Kind::name;
            for (++i; i < n && (classes.of[static_cast<unsigned char>(s[i])] & formula_chars::name_char);) ++i;
            t.end = pos_ = i;
            return;
        }
        pos_ = i;
        read_other(t, c);
    }

    std::string_view formula() const { return formula_; }
    std::string_view text(const FormulaToken& t) const { return formula_.substr(t.begin, t.end - t.begin); }

private:
    // Every other token, the current position on its first character `c`.
    void read_other(FormulaToken& t, char c);
    void read_number(FormulaToken& t);
    void read_error(FormulaToken& t);
    void read_bracket(FormulaToken& t);
    size_t quoted_end(size_t from, bool& closed) const;

    std::string_view formula_;
    FormulaDialect dialect_;
    size_t pos_;
};

// Appends what a text or quoted-name token holds: its quotes gone, each
// doubled quote inside made one.
void append_unquoted(std::string& out, std::string_view quoted);

// An OpenFormula bracket token taken apart: [$Sheet.$A$1:.B2] holds the
// parts "$Sheet.$A$1" and ".B2"; a part names its sheet before its last dot
// outside quotes ($ and quotes removed) or none. `closed` is false for a
// broken bracket, which has no ']' of its own.
struct BracketReference {
    struct Part {
        bool has_sheet = false;
        std::string sheet;
        std::string_view cell;
    };
    Part first;
    bool range = false;
    Part second;
};
BracketReference read_bracket_reference(std::string_view bracket, bool closed);

}  // namespace korvel_sheet

#endif
