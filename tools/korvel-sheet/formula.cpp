/*
 * Parses the text of one formula into an Expr tree by recursive descent. parse checks the leading
 * '=' and reads one operand; the operand's first character selects a number, text, quoted sheet
 * name or name-like token, and only calls recurse into further operands. All the steps share one
 * position, which each leaves just past what it consumed. Any mistake throws FormulaSyntaxError
 * with an offset into the whole text, so no partial tree is returned.
 */
#include "tools/korvel-sheet/formula.h"

#include <charconv>
#include <cmath>

namespace korvel_sheet {

// The message counts characters from 1 while the stored position counts from 0: position 4 reads
// "at character 5".
FormulaSyntaxError::FormulaSyntaxError(size_t position_, const std::string& what)
    : std::runtime_error(what + " at character " + std::to_string(position_ + 1)), position(position_) {}

namespace {

// Plain range tests keep the grammar independent of the locale, and bytes outside ASCII are never
// part of an unquoted name.
bool is_digit(char c) { return c >= '0' && c <= '9'; }
// '$' is allowed so that absolute references such as $A$1 are read as one word; parse_name_like
// later refuses it in other names.
bool is_name_start(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c == '$'; }
bool is_name_char(char c) { return is_name_start(c) || is_digit(c) || c == '.'; }

// Setting bit 0x20 folds ASCII case: 'T' (0x54) and 't' (0x74) both become 0x74. This is exact
// when one side is all letters, as in the comparisons with TRUE and FALSE; some pairs of other
// characters would also match.
bool equals_ignoring_case(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if ((a[i] | 0x20) != (b[i] | 0x20)) return false;
    return true;
}

// Recursive descent over one formula; depth is bounded by max_nesting.
class FormulaParser {
public:
    explicit FormulaParser(std::string_view text) : text_(text) {}

    Expr parse() {
        if (text_.empty() || text_[0] != '=') fail(0, "a formula starts with '='");
        pos_ = 1;
        skip_blanks();
        if (at_end()) fail(pos_, "the formula is empty");
        Expr e = parse_operand(0);
        // The kind decides, not the size, so =A1:A1 is refused here as well although it covers one
        // cell.
        if (e.kind == Expr::Kind::range)
            fail(1, "a range such as " + range_name(e.range) + " can only be a function's argument");
        skip_blanks();
        // Only blanks may follow the operand; without this check =A1 B1 would be accepted and the
        // rest ignored.
        if (!at_end()) fail(pos_, describe_here() + " after the end of the formula");
        return e;
    }

private:
    [[noreturn]] void fail(size_t at, const std::string& what) { throw FormulaSyntaxError(at, what); }

    bool at_end() const { return pos_ >= text_.size(); }
    // Gives '\0' at the end, which matches no character the grammar looks for, so callers can test
    // the next character without a bounds check.
    char peek() const { return at_end() ? '\0' : text_[pos_]; }
    void skip_blanks() {
        while (!at_end() && (text_[pos_] == ' ' || text_[pos_] == '\t')) ++pos_;
    }
    std::string describe_here() const {
        return at_end() ? std::string("the end of the formula") : "unexpected '" + std::string(1, text_[pos_]) + "'";
    }

    // One operand: a number, a text, a name-like token (call, reference, range,
    // boolean, unknown name). The caller has skipped blanks.
    Expr parse_operand(int depth) {
        char c = peek();
        if (c == '"') return parse_text();
        // A sign belongs to a number here, so =-A1 fails in parse_number.
        if (is_digit(c) || c == '.' || c == '-' || c == '+') return parse_number();
        if (is_name_start(c)) return parse_name_like(depth);
        if (c == '\'') return parse_sheet_reference(parse_quoted_sheet());
        fail(pos_, describe_here());
    }

    // 'My data' (a doubled quote inside stands for one); the caller stands
    // on the opening quote, and a '!' must follow.
    std::string parse_quoted_sheet() {
        // The opening quote's position is kept for the error, because an unclosed name is noticed
        // only at the end of the text.
        size_t start = pos_++;
        std::string name;
        for (;;) {
            if (at_end()) fail(start, "a sheet name that is never closed");
            char c = text_[pos_++];
            if (c == '\'') {
                // A second quote directly after the first stands for one quote, so 'It''s'!A1
                // names the sheet It's; otherwise the name ends here.
                if (peek() != '\'') break;
                ++pos_;
            }
            name += c;
        }
        if (name.empty()) fail(start, "an empty sheet name");
        if (peek() != '!') fail(pos_, "a quoted sheet name needs '!' and a reference after it");
        return name;
    }

    // A reference or range after Sheet!; the caller stands on the '!'.
    Expr parse_sheet_reference(std::string sheet) {
        ++pos_;
        size_t ref_start = pos_;
        std::string_view word = read_name();
        // Checked once ahead of parse_reference so that the error can name the sheet; the position
        // is then put back and the word read again.
        if (!parse_cell_name(word)) fail(ref_start, "a cell reference was expected after " + sheet + "!");
        pos_ = ref_start;
        Expr e = parse_reference();
        e.sheet = std::move(sheet);
        return e;
    }

    // A cell reference, or a range of two, at the current position.
    Expr parse_reference() {
        size_t word_start = pos_;
        auto first = parse_cell_name(read_name());
        if (!first) fail(word_start, "a cell reference was expected");
        Expr e;
        e.kind = Expr::Kind::reference;
        // A single cell is stored as a range from itself to itself, so code that walks ranges
        // handles both kinds alike.
        e.range = CellRange{*first, *first};
        // The ':' must directly follow the first cell, since blanks are not skipped: A1:B2 is a
        // range, A1 :B2 is not.
        if (peek() == ':') {
            ++pos_;
            size_t second_start = pos_;
            auto second = parse_cell_name(read_name());
            if (!second) fail(second_start, "a range needs a cell reference after ':'");
            e.kind = Expr::Kind::range;
            e.range = make_range(*first, *second);
        }
        return e;
    }

    Expr parse_text() {
        size_t start = pos_++;
        Expr e;
        e.kind = Expr::Kind::text;
        for (;;) {
            if (at_end()) fail(start, "a text that is never closed");
            char c = text_[pos_++];
            if (c == '"') {
                if (peek() != '"') break;
                ++pos_;
            }
            e.text += c;
        }
        return e;
    }

    Expr parse_number() {
        size_t start = pos_;
        bool negative = false;
        if (peek() == '-' || peek() == '+') {
            negative = peek() == '-';
            ++pos_;
            skip_blanks();
        }
        // The digits start after the sign and any blanks, because std::from_chars accepts neither
        // a leading '+' nor blanks. The sign is applied at the end, so "- 5" gives -5.
        size_t digits_start = pos_;
        size_t mantissa_digits = 0;
        while (is_digit(peek())) ++pos_, ++mantissa_digits;
        if (peek() == '.') {
            ++pos_;
            while (is_digit(peek())) ++pos_, ++mantissa_digits;
        }
        // At least one digit is needed on either side of the point: "5." and ".5" pass, while "."
        // and "-" fail.
        if (mantissa_digits == 0) fail(start, "a number was expected");
        if (peek() == 'e' || peek() == 'E') {
            size_t e_pos = pos_++;
            if (peek() == '+' || peek() == '-') ++pos_;
            if (!is_digit(peek())) fail(e_pos, "a number's exponent has no digits");
            while (is_digit(peek())) ++pos_;
        }
        Expr e;
        e.kind = Expr::Kind::number;
        auto [end, ec] = std::from_chars(text_.data() + digits_start, text_.data() + pos_, e.number);
        // The scan above has already settled the syntax, so a failure here means that a double
        // cannot hold the value, as with 1e999.
        if (ec != std::errc() || end != text_.data() + pos_ || !std::isfinite(e.number))
            fail(start, "the number " + std::string(text_.substr(start, pos_ - start)) + " is out of range");
        if (negative) e.number = -e.number;
        return e;
    }

    std::string_view read_name() {
        size_t start = pos_;
        while (is_name_char(peek())) ++pos_;
        return text_.substr(start, pos_ - start);
    }

    // Tells apart the tokens that begin like a name. The order of the tests matters: a '(' makes a
    // call even when the word also looks like a cell, as LOG10 does, then '!' makes it a sheet
    // name, and only then are cells, TRUE and FALSE, and unknown names tried.
    Expr parse_name_like(int depth) {
        size_t start = pos_;
        std::string_view word = read_name();
        size_t after_word = pos_;
        skip_blanks();
        if (peek() == '(') {
            if (word.find('$') != std::string_view::npos) fail(start, "'" + std::string(word) + "' is not a function name");
            return parse_call(std::string(word), start, depth);
        }
        // Blanks were skipped only to look for '('. Going back means that '!' or ':' counts only
        // when it touches the word.
        pos_ = after_word;
        if (peek() == '!') return parse_sheet_reference(std::string(word));
        if (parse_cell_name(word)) {
            pos_ = start;
            return parse_reference();
        }
        Expr e;
        if (equals_ignoring_case(word, "TRUE") || equals_ignoring_case(word, "FALSE")) {
            e.kind = Expr::Kind::boolean;
            e.boolean = equals_ignoring_case(word, "TRUE");
            return e;
        }
        if (word.find('$') != std::string_view::npos) fail(start, "'" + std::string(word) + "' is not a cell reference");
        e.kind = Expr::Kind::name;
        e.text = std::string(word);
        return e;
    }

    // The arguments of a call; the caller stands on the opening parenthesis.
    Expr parse_call(std::string name, size_t name_pos, int depth) {
        // The outermost call has depth 0 and is level 1, so a call at depth 63 is the last one
        // accepted. The limit keeps hostile or damaged input from exhausting the stack.
        if (depth + 1 > max_nesting) fail(name_pos, "calls nest deeper than " + std::to_string(max_nesting) + " levels");
        Expr call;
        call.kind = Expr::Kind::call;
        call.text = std::move(name);
        ++pos_;
        skip_blanks();
        // Handled apart from the loop so that F() has no arguments; the loop would record one
        // omitted argument.
        if (peek() == ')') {
            ++pos_;
            return call;
        }
        for (;;) {
            skip_blanks();
            // Nothing before a ',' or ')' is an omitted argument, so F(A1,,B2) has three arguments
            // and F(A1,) has two. The separator is left for the tests below.
            if (peek() == ',' || peek() == ')') call.args.push_back(Expr{});
            else call.args.push_back(parse_operand(depth + 1));
            skip_blanks();
            if (peek() == ',') {
                ++pos_;
                continue;
            }
            if (peek() == ')') {
                ++pos_;
                return call;
            }
            fail(pos_, describe_here() + " in the arguments of " + call.text + " (expected ',' or ')')");
        }
    }

    std::string_view text_;
    size_t pos_ = 0;
};

}  // namespace

Expr parse_formula(std::string_view formula) { return FormulaParser(formula).parse(); }

}  // namespace korvel_sheet
