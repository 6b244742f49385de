#include "tools/korvel-sheet/formula/formula.h"

#include <algorithm>
#include <cstring>
#include <optional>

#include "tools/korvel-sheet/formula/decimal_number.h"
#include "tools/korvel-sheet/formula/ignore_case.h"

namespace korvel_sheet {

FormulaSyntaxError::FormulaSyntaxError(size_t position_, const std::string& what)
    : std::runtime_error(what + " at character " + std::to_string(position_ + 1)), position(position_) {}

const char* operator_text(Operator op) {
    switch (op) {
        case Operator::add: return "+";
        case Operator::subtract: return "-";
        case Operator::multiply: return "*";
        case Operator::divide: return "/";
        case Operator::power: return "^";
        case Operator::concat: return "&";
        case Operator::equal: return "=";
        case Operator::not_equal: return "<>";
        case Operator::less: return "<";
        case Operator::greater: return ">";
        case Operator::less_equal: return "<=";
        case Operator::greater_equal: return ">=";
    }
    return "?";
}

namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_name_start(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c == '$'; }
bool is_name_char(char c) { return is_name_start(c) || is_digit(c) || c == '.'; }

// The binary operators by precedence level, loosest first; the level after
// the last is the unary one.
enum Level { comparison_level, concat_level, additive_level, multiplicative_level, power_level, unary_level };

Level level_of(Operator op) {
    switch (op) {
        case Operator::equal:
        case Operator::not_equal:
        case Operator::less:
        case Operator::greater:
        case Operator::less_equal:
        case Operator::greater_equal: return comparison_level;
        case Operator::concat: return concat_level;
        case Operator::add:
        case Operator::subtract: return additive_level;
        case Operator::multiply:
        case Operator::divide: return multiplicative_level;
        case Operator::power: return power_level;
    }
    return comparison_level;
}

// Recursive descent over one formula, one function per precedence level.
// Recursion happens only through parentheses and calls, whose depth is
// bounded by max_nesting; operators of one level form a flat chain, so a
// long sum makes a wide tree rather than a deep one.
class FormulaParser {
public:
    explicit FormulaParser(std::string_view text) : text_(text) {}

    Formula parse() {
        if (text_.empty() || text_[0] != '=') fail(0, "a formula starts with '='");
        pos_ = 1;
        skip_blanks();
        if (at_end()) fail(pos_, "the formula is empty");
        parse_level(comparison_level, 0);
        if (terms_[0].kind == std::uint8_t(Expr::Kind::range))
            fail(1, "a range such as " + range_name(Formula(terms_, texts_).root().range()) +
                        " is no value for one cell; give it to a function such as SUM");
        skip_blanks();
        if (!at_end()) fail(pos_, describe_here() + " after the end of the formula");
        return Formula(terms_, texts_);
    }

private:
    [[noreturn]] void fail(size_t at, const std::string& what) { throw FormulaSyntaxError(at, what); }

    bool at_end() const { return pos_ >= text_.size(); }
    char peek(size_t ahead = 0) const { return pos_ + ahead < text_.size() ? text_[pos_ + ahead] : '\0'; }
    void skip_blanks() {
        while (!at_end() && (text_[pos_] == ' ' || text_[pos_] == '\t')) ++pos_;
    }
    std::string describe_here() const {
        return at_end() ? std::string("the end of the formula") : "unexpected '" + std::string(1, text_[pos_]) + "'";
    }

    // The binary operator at the current position and its length, if any.
    std::optional<Operator> peek_operator(size_t& length) const {
        length = 1;
        switch (peek()) {
            case '+': return Operator::add;
            case '-': return Operator::subtract;
            case '*': return Operator::multiply;
            case '/': return Operator::divide;
            case '^': return Operator::power;
            case '&': return Operator::concat;
            case '=': return Operator::equal;
            case '<':
                if (peek(1) == '>' || peek(1) == '=') {
                    length = 2;
                    return peek(1) == '>' ? Operator::not_equal : Operator::less_equal;
                }
                return Operator::less;
            case '>':
                if (peek(1) == '=') {
                    length = 2;
                    return Operator::greater_equal;
                }
                return Operator::greater;
            default: return std::nullopt;
        }
    }

    // The nodes are written root first, each before those under it: a node
    // found to stand above what was just read (a chain, a sign, a per-cent
    // sign) is put in front of it.
    Term& emit(Expr::Kind kind) {
        terms_.emplace_back();
        terms_.back().kind = std::uint8_t(kind);
        return terms_.back();
    }
    void put_above(size_t first, Expr::Kind kind) {
        terms_.emplace(terms_.begin() + std::ptrdiff_t(first));
        terms_[first].kind = std::uint8_t(kind);
        close(first);
    }
    // The node at `first` spans everything written since.
    void close(size_t first) { terms_[first].span = std::uint32_t(terms_.size() - first); }
    void set_text(Term& t, std::string_view text) {
        t.text.offset = std::uint32_t(texts_.size());
        t.text.length = std::uint32_t(text.size());
        texts_ += text;
    }

    // Operands of the next level joined by this level's operators.
    void parse_level(int level, int depth) {
        if (level == unary_level) return parse_unary(depth);
        const size_t first = terms_.size();
        parse_level(level + 1, depth);
        bool chain = false;
        for (;;) {
            skip_blanks();
            size_t length = 0;
            std::optional<Operator> op = peek_operator(length);
            if (!op || level_of(*op) != level) break;
            pos_ += length;
            skip_blanks();
            if (!chain) put_above(first, Expr::Kind::chain);
            chain = true;
            const size_t operand = terms_.size();
            parse_level(level + 1, depth);
            terms_[operand].op = std::uint8_t(*op);
        }
        if (chain) close(first);
    }

    // Signs before an operand, then the operand and its per-cent signs. Any
    // even number of minus signs still makes the operand a number (--"2" is 2).
    void parse_unary(int depth) {
        const size_t sign_pos = pos_;
        int minus = 0;
        bool signed_operand = false;
        while (peek() == '-' || peek() == '+') {
            if (peek() == '-') ++minus;
            signed_operand = true;
            ++pos_;
            skip_blanks();
        }
        if (signed_operand && (at_end() || peek() == ',' || peek() == ')'))
            fail(sign_pos, "the sign '" + std::string(1, text_[sign_pos]) + "' has no operand");
        const size_t operand = terms_.size();
        parse_postfix(depth);
        for (int n = minus == 0 ? 0 : 2 - minus % 2; n > 0; --n) put_above(operand, Expr::Kind::negate);
    }

    void parse_postfix(int depth) {
        const size_t operand = terms_.size();
        parse_primary(depth);
        int percents = 0;
        for (skip_blanks(); peek() == '%'; skip_blanks()) {
            ++pos_;
            ++percents;
        }
        if (percents == 0) return;
        put_above(operand, Expr::Kind::percent);
        terms_[operand].number = percents;
    }

    // One operand: a number, a text, a parenthesised formula, or a name-like
    // token (call, reference, range, boolean, unknown name).
    void parse_primary(int depth) {
        char c = peek();
        if (c == '"') return parse_text();
        if (is_digit(c) || c == '.') return parse_number();
        if (c == '(') return parse_parenthesised(depth);
        if (c == '#') return parse_error_constant();
        if (is_name_start(c)) return parse_name_like(depth);
        if (c == '\'') return parse_sheet_reference(parse_quoted_sheet());
        fail(pos_, describe_here());
    }

    void parse_parenthesised(int depth) {
        const size_t open = pos_;
        if (depth + 1 > max_nesting)
            fail(open, "calls and parentheses nest deeper than " + std::to_string(max_nesting) + " levels");
        ++pos_;
        skip_blanks();
        parse_level(comparison_level, depth + 1);
        skip_blanks();
        if (peek() != ')')
            fail(pos_,
                 describe_here() + " (expected ')' to close the '(' at character " + std::to_string(open + 1) + ")");
        ++pos_;
    }

    // #N/A, #DIV/0! and the other error texts, in any letter case, as Excel
    // takes them in a formula and LibreOffice stores a cell's error value.
    void parse_error_constant() {
        for (ErrorCode code : error_codes) {
            const std::string written = error_text(code);
            if (equals_ignoring_case(text_.substr(pos_, written.size()), written)) {
                pos_ += written.size();
                emit(Expr::Kind::error).small = std::uint8_t(code);
                return;
            }
        }
        fail(pos_, "unknown error value");
    }

    // What stands between the quote at the current position and its closing
    // twin, a doubled quote inside standing for one; `what` names it in the
    // message when it never closes.
    std::string read_quoted(const char* what) {
        const size_t start = pos_;
        const char quote = text_[pos_++];
        std::string inside;
        for (;;) {
            if (at_end()) fail(start, std::string(what) + " that is never closed");
            char c = text_[pos_++];
            if (c == quote) {
                if (peek() != quote) break;
                ++pos_;
            }
            inside += c;
        }
        return inside;
    }

    void parse_text() {
        const std::string text = read_quoted("a text");
        set_text(emit(Expr::Kind::text), text);
    }

    void parse_number() {
        const size_t start = pos_;
        const DecimalScan scan = scan_decimal(text_, start);
        if (scan.mantissa_digits == 0) fail(start, "a number was expected");
        if (scan.bare_exponent) fail(*scan.bare_exponent, "a number's exponent has no digits");
        pos_ = scan.end;
        const std::optional<double> n = decimal_value(text_.substr(start, pos_ - start));
        if (!n) fail(start, "the number " + std::string(text_.substr(start, pos_ - start)) + " is out of range");
        emit(Expr::Kind::number).number = *n;
    }

    std::string_view read_name() {
        size_t start = pos_;
        while (is_name_char(peek())) ++pos_;
        return text_.substr(start, pos_ - start);
    }

    void parse_name_like(int depth) {
        size_t start = pos_;
        std::string_view word = read_name();
        size_t after_word = pos_;
        skip_blanks();
        if (peek() == '(') {
            if (word.find('$') != std::string_view::npos)
                fail(start, "'" + std::string(word) + "' is not a function name");
            return parse_call(std::string(word), start, depth);
        }
        pos_ = after_word;
        if (peek() == '!') return parse_sheet_reference(std::string(word));
        if (parse_reference(word)) return;
        if (equals_ignoring_case(word, "TRUE") || equals_ignoring_case(word, "FALSE")) {
            emit(Expr::Kind::boolean).small = equals_ignoring_case(word, "TRUE");
            return;
        }
        if (word.find('$') != std::string_view::npos)
            fail(start, "'" + std::string(word) + "' is not a cell reference");
        set_text(emit(Expr::Kind::name), word);
    }

    // Every form of reference is read here: a cell (B2, $B$2) and a range of
    // two cells (A1:B3), the position standing after the first cell's name.
    // A sheet name before it is read by parse_sheet_reference.
    // False, writing nothing, when the word is not a cell name.
    bool parse_reference(std::string_view first_word) {
        auto first = parse_cell_name(first_word);
        if (!first) return false;
        CellRange range{*first, *first};
        Expr::Kind kind = Expr::Kind::reference;
        if (peek() == ':') {
            ++pos_;
            size_t second_start = pos_;
            auto second = parse_cell_name(read_name());
            if (!second) fail(second_start, "a range needs a cell reference after ':'");
            kind = Expr::Kind::range;
            range = make_range(*first, *second);
        }
        const size_t node = terms_.size();
        Term& rows = emit(kind);
        rows.rows.first = range.first.row;
        rows.rows.last = range.last.row;
        Term& columns = emit(Expr::Kind::omitted);
        columns.columns.first = std::uint16_t(range.first.column);
        columns.columns.last = std::uint16_t(range.last.column);
        columns.columns.sheet = 0;
        close(node);
        return true;
    }

    // 'My data' (a doubled quote inside stands for one); the caller stands
    // on the opening quote, and a '!' must follow.
    std::string parse_quoted_sheet() {
        const size_t start = pos_;
        std::string name = read_quoted("a sheet name");
        if (name.empty()) fail(start, "an empty sheet name");
        if (peek() != '!') fail(pos_, "a quoted sheet name needs '!' and a reference after it");
        return name;
    }

    // A reference or range on another sheet, Data!A1:A100; the position
    // stands on the '!'.
    // The sheet's name is a text node under the reference's.
    void parse_sheet_reference(const std::string& sheet) {
        ++pos_;
        size_t word_start = pos_;
        const size_t reference = terms_.size();
        if (!parse_reference(read_name())) fail(word_start, "a cell reference was expected after " + sheet + "!");
        set_text(emit(Expr::Kind::text), sheet);
        close(reference);
    }

    // The arguments of a call; the caller stands on the opening parenthesis.
    void parse_call(const std::string& name, size_t name_pos, int depth) {
        if (depth + 1 > max_nesting)
            fail(name_pos, "calls and parentheses nest deeper than " + std::to_string(max_nesting) + " levels");
        const size_t call = terms_.size();
        set_text(emit(Expr::Kind::call), name);
        ++pos_;
        skip_blanks();
        if (peek() == ')') {
            ++pos_;
            return;
        }
        for (;;) {
            skip_blanks();
            if (peek() == ',' || peek() == ')')
                emit(Expr::Kind::omitted);
            else
                parse_level(comparison_level, depth + 1);
            close(call);
            skip_blanks();
            if (peek() == ',') {
                ++pos_;
                continue;
            }
            if (peek() == ')') {
                ++pos_;
                return;
            }
            fail(pos_, describe_here() + " in the arguments of " + name + " (expected ',' or ')')");
        }
    }

    std::string_view text_;
    size_t pos_ = 0;
    std::vector<Term> terms_;
    std::string texts_;
};

}  // namespace

Formula parse_formula(std::string_view formula) { return FormulaParser(formula).parse(); }

Formula::Formula(const std::vector<Term>& terms, const std::string& texts)
    : terms_(std::make_unique<Term[]>(terms.size() + (texts.size() + sizeof(Term) - 1) / sizeof(Term))),
      size_(terms.size() + (texts.size() + sizeof(Term) - 1) / sizeof(Term)) {
    std::copy(terms.begin(), terms.end(), terms_.get());
    std::memcpy(terms_.get() + terms.size(), texts.data(), texts.size());
}

std::string_view Expr::sheet() const {
    if ((kind() != Kind::reference && kind() != Kind::range) || t_->span < 3) return {};
    return Expr(t_ + 2, texts_).text();
}

Expr::Args Expr::args() const {
    if (kind() == Kind::reference || kind() == Kind::range) return Args(t_ + 1, t_ + 1, texts_);
    return Args(t_ + 1, t_ + t_->span, texts_);
}

size_t Expr::Args::size() const {
    size_t n = 0;
    for (const Term* t = begin_; t != end_; t += t->span) ++n;
    return n;
}

Expr Expr::Args::operator[](size_t i) const {
    const Term* t = begin_;
    for (; i > 0; --i) t += t->span;
    return Expr(t, texts_);
}

}  // namespace korvel_sheet
