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
    size_t begin = 0, end = 0;
    size_t flaw = 0;  // where a broken number's grammar breaks: its begin when it has no digit

    size_t size() const { return end - begin; }
};

// Reads one formula, or its rest from `from`, token after token.
class FormulaTokenizer {
public:
    FormulaTokenizer(std::string_view formula, FormulaDialect dialect, size_t from = 0)
        : formula_(formula), dialect_(dialect), pos_(from) {}

    // The next token, the blanks before it skipped. A token that stands
    // right after the one before has begin == that one's end, which is how a
    // reader tells Data!A1 and A1:B2 from the same with blanks between.
    FormulaToken next();

    std::string_view formula() const { return formula_; }
    std::string_view text(const FormulaToken& t) const { return formula_.substr(t.begin, t.end - t.begin); }
    // The first character of a token, '\0' for the end.
    char first(const FormulaToken& t) const { return t.kind == FormulaToken::Kind::end ? '\0' : formula_[t.begin]; }

private:
    bool is_blank(char c) const;
    bool is_name_start(char c) const;
    bool is_name_char(char c) const;
    void read_number(FormulaToken& t);
    void read_error(FormulaToken& t);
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
