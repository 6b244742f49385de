#include "tools/korvel-sheet/formula/formula.h"

#include <algorithm>
#include <cstring>
#include <optional>

#include "tools/korvel-sheet/formula/decimal_number.h"
#include "tools/korvel-sheet/formula/formula_tokens.h"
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

using Token = FormulaToken;

// Recursive descent over the tokens of one formula, one function per
// precedence level, always standing on the next token to read (tok_).
// Recursion happens only through parentheses and calls, whose depth is
// bounded by max_nesting; operators of one level form a flat chain, so a
// long sum makes a wide tree rather than a deep one.
class FormulaParser {
public:
    explicit FormulaParser(std::string_view text)
        : text_(text), tokens_(text, FormulaDialect::excel, text.empty() ? 0 : 1) {}

    Formula parse() {
        if (text_.empty() || text_[0] != '=') fail(0, "a formula starts with '='");
        advance();
        if (tok_.kind == Token::Kind::end) fail(tok_.begin, "the formula is empty");
        parse_level(comparison_level, 0);
        if (terms_[0].kind == std::uint8_t(Expr::Kind::range))
            fail(1, "a range such as " + range_name(Formula(terms_, texts_).root().range()) +
                        " is no value for one cell; give it to a function such as SUM");
        if (tok_.kind != Token::Kind::end) fail(tok_.begin, describe_here() + " after the end of the formula");
        return Formula(terms_, texts_);
    }

private:
    [[noreturn]] void fail(size_t at, const std::string& what) { throw FormulaSyntaxError(at, what); }

    void advance() { tokens_.next(tok_); }
    bool at(char c) const { return tok_.kind == Token::Kind::symbol && tok_.lead == c; }
    // Whether the current token follows the one that ended at `end` with
    // nothing between: Data!A1 and A1:B2 allow no blank.
    bool right_after(size_t end) const { return tok_.begin == end; }
    std::string describe_here() const {
        return tok_.kind == Token::Kind::end ? std::string("the end of the formula")
                                             : "unexpected '" + std::string(1, text_[tok_.begin]) + "'";
    }

    // The binary operator the current token is, if any.
    std::optional<Operator> operator_here() const {
        if (tok_.kind != Token::Kind::symbol) return std::nullopt;
        switch (tok_.lead) {
            case '+': return Operator::add;
            case '-': return Operator::subtract;
            case '*': return Operator::multiply;
            case '/': return Operator::divide;
            case '^': return Operator::power;
            case '&': return Operator::concat;
            case '=': return Operator::equal;
            case '<':
                if (tok_.size() == 1) return Operator::less;
                return text_[tok_.begin + 1] == '>' ? Operator::not_equal : Operator::less_equal;
            case '>': return tok_.size() == 1 ? Operator::greater : Operator::greater_equal;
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
            std::optional<Operator> op = operator_here();
            if (!op || level_of(*op) != level) break;
            advance();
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
        const size_t sign_pos = tok_.begin;
        int minus = 0;
        bool signed_operand = false;
        while (at('-') || at('+')) {
            if (at('-')) ++minus;
            signed_operand = true;
            advance();
        }
        if (signed_operand && (tok_.kind == Token::Kind::end || at(',') || at(')')))
            fail(sign_pos, "the sign '" + std::string(1, text_[sign_pos]) + "' has no operand");
        const size_t operand = terms_.size();
        parse_postfix(depth);
        for (int n = minus == 0 ? 0 : 2 - minus % 2; n > 0; --n) put_above(operand, Expr::Kind::negate);
    }

    void parse_postfix(int depth) {
        const size_t operand = terms_.size();
        parse_primary(depth);
        int percents = 0;
        for (; at('%'); advance()) ++percents;
        if (percents == 0) return;
        put_above(operand, Expr::Kind::percent);
        terms_[operand].number = percents;
    }

    // One operand: a number, a text, a parenthesised formula, an error
    // constant, or a name-like token (call, reference, range, boolean,
    // unknown name).
    void parse_primary(int depth) {
        switch (tok_.kind) {
            case Token::Kind::text: return parse_text();
            case Token::Kind::number: return parse_number();
            case Token::Kind::error: return parse_error_constant();
            case Token::Kind::name: return parse_name_like(depth);
            case Token::Kind::quoted_name: return parse_sheet_reference(parse_quoted_sheet());
            default:
                if (at('(')) return parse_parenthesised(depth);
                fail(tok_.begin, describe_here());
        }
    }

    void parse_parenthesised(int depth) {
        const size_t open = tok_.begin;
        if (depth + 1 > max_nesting)
            fail(open, "calls and parentheses nest deeper than " + std::to_string(max_nesting) + " levels");
        advance();
        parse_level(comparison_level, depth + 1);
        if (!at(')'))
            fail(tok_.begin,
                 describe_here() + " (expected ')' to close the '(' at character " + std::to_string(open + 1) + ")");
        advance();
    }

    void parse_error_constant() {
        if (tok_.broken) fail(tok_.begin, "unknown error value");
        emit(Expr::Kind::error).small = tok_.error;
        advance();
    }

    void parse_text() {
        if (tok_.broken) fail(tok_.begin, "a text that is never closed");
        Term& t = emit(Expr::Kind::text);
        t.text.offset = std::uint32_t(texts_.size());
        append_unquoted(texts_, tokens_.text(tok_));
        t.text.length = std::uint32_t(texts_.size() - t.text.offset);
        advance();
    }

    void parse_number() {
        const size_t start = tok_.begin;
        if (tok_.broken) {
            if (tok_.flaw == start) fail(start, "a number was expected");
            fail(tok_.flaw, "a number's exponent has no digits");
        }
        const std::string_view written = tokens_.text(tok_);
        const std::optional<double> n = decimal_value(written);
        if (!n) fail(start, "the number " + std::string(written) + " is out of range");
        emit(Expr::Kind::number).number = *n;
        advance();
    }

    void parse_name_like(int depth) {
        const size_t start = tok_.begin;
        const size_t after_word = tok_.end;
        const std::string_view word = tokens_.text(tok_);
        advance();
        if (at('(')) {
            if (word.find('$') != std::string_view::npos)
                fail(start, "'" + std::string(word) + "' is not a function name");
            return parse_call(word, start, depth);
        }
        if (at('!') && right_after(after_word)) return parse_sheet_reference(std::string(word));
        if (parse_reference(word, after_word)) return;
        if (equals_ignoring_case(word, "TRUE") || equals_ignoring_case(word, "FALSE")) {
            emit(Expr::Kind::boolean).small = equals_ignoring_case(word, "TRUE");
            return;
        }
        if (word.find('$') != std::string_view::npos)
            fail(start, "'" + std::string(word) + "' is not a cell reference");
        set_text(emit(Expr::Kind::name), word);
    }

    // The cell name of the current token when it stands right after `end`,
    // moving past it; nothing, staying, otherwise.
    std::optional<CellAddress> cell_right_after(size_t end) {
        if (tok_.kind != Token::Kind::name || !right_after(end)) return std::nullopt;
        auto cell = parse_cell_name(tokens_.text(tok_));
        if (cell) advance();
        return cell;
    }

    // Every form of reference is read here: a cell (B2, $B$2) and a range of
    // two cells (A1:B3), given the first cell's name, which ended at
    // `word_end`; the current token is the one after it. A sheet name before
    // it is read by parse_sheet_reference.
    // False, writing nothing, when the word is not a cell name.
    bool parse_reference(std::string_view first_word, size_t word_end) {
        auto first = parse_cell_name(first_word);
        if (!first) return false;
        write_reference(*first, word_end);
        return true;
    }

    // The reference or range that starts with the cell `first`, as
    // parse_reference reads it.
    void write_reference(const CellAddress& first, size_t word_end) {
        CellRange range{first, first};
        Expr::Kind kind = Expr::Kind::reference;
        if (at(':') && right_after(word_end)) {
            const size_t second_start = tok_.end;
            advance();
            auto second = cell_right_after(second_start);
            if (!second) fail(second_start, "a range needs a cell reference after ':'");
            kind = Expr::Kind::range;
            range = make_range(first, *second);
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
    }

    // 'My data' (a doubled quote inside stands for one), the current token;
    // a '!' must follow it.
    std::string parse_quoted_sheet() {
        const size_t start = tok_.begin;
        if (tok_.broken) fail(start, "a sheet name that is never closed");
        std::string name;
        append_unquoted(name, tokens_.text(tok_));
        if (name.empty()) fail(start, "an empty sheet name");
        const size_t after = tok_.end;
        advance();
        if (!at('!') || !right_after(after)) fail(after, "a quoted sheet name needs '!' and a reference after it");
        return name;
    }

    // A reference or range on another sheet, Data!A1:A100; the current token
    // is the '!'. The sheet's name is a text node under the reference's.
    void parse_sheet_reference(const std::string& sheet) {
        const size_t word_start = tok_.end;
        advance();
        const size_t reference = terms_.size();
        const size_t word_end = tok_.end;
        std::optional<CellAddress> first;
        if (tok_.kind == Token::Kind::name && right_after(word_start)) first = parse_cell_name(tokens_.text(tok_));
        if (!first) fail(word_start, "a cell reference was expected after " + sheet + "!");
        advance();
        write_reference(*first, word_end);
        set_text(emit(Expr::Kind::text), sheet);
        close(reference);
    }

    // The arguments of a call; the current token is the opening parenthesis.
    void parse_call(std::string_view name, size_t name_pos, int depth) {
        if (depth + 1 > max_nesting)
            fail(name_pos, "calls and parentheses nest deeper than " + std::to_string(max_nesting) + " levels");
        const size_t call = terms_.size();
        set_text(emit(Expr::Kind::call), name);
        advance();
        if (at(')')) {
            advance();
            return;
        }
        for (;;) {
            if (at(',') || at(')'))
                emit(Expr::Kind::omitted);
            else
                parse_level(comparison_level, depth + 1);
            close(call);
            if (at(',')) {
                advance();
                continue;
            }
            if (at(')')) {
                advance();
                return;
            }
            fail(tok_.begin, describe_here() + " in the arguments of " + std::string(name) + " (expected ',' or ')')");
        }
    }

    std::string_view text_;
    FormulaTokenizer tokens_;
    Token tok_;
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
