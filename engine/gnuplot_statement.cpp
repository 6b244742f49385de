/*
 * Splits gnuplot text into tokens and works out, as far as it can without gnuplot, the values of
 * expressions in it. The splitter is the base: brace counting runs it on raw text, while bracket
 * matching and expression reading work on index ranges of a token list already made. An expression
 * first goes to a recursive descent reader that handles constants and names whose new values are
 * in the caller's LocalNames. When that reader fails, the same tokens are joined into a query for
 * gnuplot, with those new values written in, or the expression is reported as unknowable.
 */
#include "engine/gnuplot_statement.h"

#include <cctype>
#include <cmath>
#include <cstring>

namespace KORVEL {

namespace {

// The cast matters here and in the two tests below: a char may be negative for bytes above 127,
// and passing such a value to the cctype functions is undefined.
bool is_name_start(char c) { return std::isalpha(static_cast<unsigned char>(c)) || c == '_'; }
bool is_name_char(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }
bool is_digit(char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; }

// A double-quoted string from `at` (its opening quote): gnuplot's backslash
// escapes; it ends at its closing quote or, unclosed, at the line end.
std::size_t read_double_quoted(const std::string& text, std::size_t at, std::string* value) {
    std::size_t i = at + 1;
    while (i < text.size() && text[i] != '"' && text[i] != '\n') {
        // A backslash just before the line feed or at the end of the text is not an escape: it is
        // kept as a character, so the string still ends at its line. An escaped quote passes
        // through here and does not close the string.
        if (text[i] == '\\' && i + 1 < text.size() && text[i + 1] != '\n') {
            const char c = text[i + 1];
            *value += c == 'n' ? '\n' : c == 't' ? '\t' : c;
            i += 2;
            continue;
        }
        *value += text[i++];
    }
    // The result is the index where the splitter goes on: past the closing quote, or at the line
    // feed itself when unclosed, so that the statement still gets its end token.
    return i < text.size() && text[i] == '"' ? i + 1 : i;
}

// A single-quoted string: no escapes, and '' stands for one quote.
std::size_t read_single_quoted(const std::string& text, std::size_t at, std::string* value) {
    std::size_t i = at + 1;
    while (i < text.size() && text[i] != '\n') {
        if (text[i] == '\'') {
            if (i + 1 < text.size() && text[i + 1] == '\'') {
                *value += '\'';
                i += 2;
                continue;
            }
            return i + 1;
        }
        *value += text[i++];
    }
    return i;
}

// Expects `i` at a digit, or at a point followed by one, and returns the index after the number. A
// sign is not part of it; the expression reader applies signs.
std::size_t read_number(const std::string& text, std::size_t i) {
    while (i < text.size() && (is_digit(text[i]) || text[i] == '.')) ++i;
    // The exponent is taken only when a digit follows it. "2e-3" is one number, but "2e" gives the
    // number "2" and leaves "e" to be read as a word.
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        std::size_t j = i + 1;
        if (j < text.size() && (text[j] == '+' || text[j] == '-')) ++j;
        if (j < text.size() && is_digit(text[j])) {
            i = j;
            while (i < text.size() && is_digit(text[i])) ++i;
        }
    }
    return i;
}

const char* const two_char_operators[] = {"==", "!=", "<=", ">=", "&&", "||", "<<", ">>", "**"};

// A number as the expression reader works with it: gnuplot keeps integers
// apart from reals (7/2 is 3, 7.0/2 is 3.5).
struct Number {
    // Integers are kept in a double too, exact up to 2^53; the flag decides how `/` and `%` treat
    // them.
    double value;
    bool integer;
};

// Recursive descent over a constant expression; any name, function or
// string makes it fail, and then gnuplot is asked.
class ConstantReader {
public:
    // Keeps references to the tokens and the locals, so both must outlive the reader. The range is
    // half open, and nothing at or after `end` is read.
    ConstantReader(const Tokens& tokens, std::size_t begin, std::size_t end, const LocalNames& locals)
        : tokens_(tokens), at_(begin), end_(end), locals_(locals) {}

    // Succeeds only when the whole range was used: "3 4" yields 3 from the grammar but leaves a
    // token over, so it counts as not constant. The position is never reset, so a reader serves
    // for one call.
    std::optional<Number> read() {
        std::optional<Number> value = ternary();
        if (!value || at_ != end_) return std::nullopt;
        return value;
    }

private:
    // Steps past the operator only on a match, so a failed try leaves the position for the next
    // alternative. Operators are whole tokens, so asking for "!" does not match "!=".
    bool take(const char* op) {
        if (at_ < end_ && is_punct(tokens_[at_], op)) {
            ++at_;
            return true;
        }
        return false;
    }

    std::optional<Number> ternary() {
        std::optional<Number> condition = logical_or();
        if (!condition || !take("?")) return condition;
        std::optional<Number> yes = ternary();
        if (!yes || !take(":")) return std::nullopt;
        std::optional<Number> no = ternary();
        if (!no) return std::nullopt;
        // Both branches have been read by now, whichever one counts, because the position must get
        // past them. So `1 ? 4 : x` fails when x has no local value, and the expression goes to
        // gnuplot.
        return condition->value != 0 ? yes : no;
    }

    // The right side is read even if the left already decides the result, so a right side that
    // isn't constant makes the whole expression fail. The result is the integer 1 or 0.
    std::optional<Number> logical_or() {
        std::optional<Number> left = logical_and();
        while (left && take("||")) {
            std::optional<Number> right = logical_and();
            if (!right) return std::nullopt;
            left = Number{(left->value != 0 || right->value != 0) ? 1.0 : 0.0, true};
        }
        return left;
    }

    std::optional<Number> logical_and() {
        std::optional<Number> left = comparison();
        while (left && take("&&")) {
            std::optional<Number> right = comparison();
            if (!right) return std::nullopt;
            left = Number{(left->value != 0 && right->value != 0) ? 1.0 : 0.0, true};
        }
        return left;
    }

    std::optional<Number> comparison() {
        std::optional<Number> left = sum();
        for (;;) {
            if (!left || at_ >= end_ || tokens_[at_].kind != TokenKind::punct) return left;
            const std::string op = tokens_[at_].text;
            if (op != "==" && op != "!=" && op != "<" && op != ">" && op != "<=" && op != ">=") return left;
            ++at_;
            std::optional<Number> right = sum();
            if (!right) return std::nullopt;
            const double a = left->value;
            const double b = right->value;
            const bool holds = op == "=="   ? a == b
                               : op == "!=" ? a != b
                               : op == "<"  ? a < b
                               : op == ">"  ? a > b
                               : op == "<=" ? a <= b
                                            : a >= b;
            left = Number{holds ? 1.0 : 0.0, true};
        }
    }

    // Looping, rather than recursing on the right, groups from the left: 10-3-2 is (10-3)-2 = 5.
    // The sum stays an integer only if both sides are.
    std::optional<Number> sum() {
        std::optional<Number> left = product();
        for (;;) {
            const bool plus = take("+");
            if (!left || (!plus && !take("-"))) return left;
            std::optional<Number> right = product();
            if (!right) return std::nullopt;
            left =
                Number{plus ? left->value + right->value : left->value - right->value, left->integer && right->integer};
        }
    }

    std::optional<Number> product() {
        std::optional<Number> left = unary();
        for (;;) {
            if (!left || at_ >= end_) return left;
            const std::string op = tokens_[at_].kind == TokenKind::punct ? tokens_[at_].text : std::string();
            if (op != "*" && op != "/" && op != "%") return left;
            ++at_;
            std::optional<Number> right = unary();
            if (!right) return std::nullopt;
            const bool integer = left->integer && right->integer;
            if (op == "*") {
                left = Number{left->value * right->value, integer};
            } else if (right->value == 0) {
                return std::nullopt;  // gnuplot's own answer: undefined
            } else if (op == "/") {
                // Truncation goes toward zero, so -7/2 with integers is -3, not -4.
                left = Number{integer ? std::trunc(left->value / right->value) : left->value / right->value, integer};
            } else {
                if (!integer) return std::nullopt;
                // The remainder takes the sign of the left side: -7 % 3 is -1.
                left = Number{std::fmod(left->value, right->value), true};
            }
        }
    }

    // Signs and `!` bind more loosely than `**`, since the operand is read through power(): -2**2
    // is -(2**2) = -4.
    std::optional<Number> unary() {
        if (take("-")) {
            std::optional<Number> value = unary();
            if (value) value->value = -value->value;
            return value;
        }
        if (take("+")) return unary();
        if (take("!")) {
            std::optional<Number> value = unary();
            if (value) value = Number{value->value == 0 ? 1.0 : 0.0, true};
            return value;
        }
        return power();
    }

    std::optional<Number> power() {
        std::optional<Number> base = primary();
        if (!base || !take("**")) return base;
        // Reading the exponent through unary() allows a sign there, as in 2**-1.0, and groups
        // repeated powers from the right: 2**3**2 is 2**9 = 512.
        std::optional<Number> exponent = unary();
        if (!exponent) return std::nullopt;
        return Number{std::pow(base->value, exponent->value), base->integer && exponent->integer};
    }

    std::optional<Number> primary() {
        if (at_ >= end_) return std::nullopt;
        const Token& token = tokens_[at_];
        if (take("(")) {
            std::optional<Number> value = ternary();
            if (!value || !take(")")) return std::nullopt;
            return value;
        }
        if (token.kind == TokenKind::number) {
            ++at_;
            // A point or an exponent makes a number real whatever its value, so "7.0" and "7e0"
            // divide as reals.
            const bool integer = token.text.find_first_of(".eE") == std::string::npos;
            return Number{std::strtod(token.text.c_str(), nullptr), integer};
        }
        std::optional<long long> local;
        // A name is usable only if the locals hold a number for it. One that was changed to an
        // unknown value, or not changed at all, falls through to failure, and gnuplot_expression()
        // then tells the two apart.
        if (token.kind == TokenKind::word && locals_.changed(token.text, &local) && local) {
            ++at_;
            return Number{static_cast<double>(*local), true};
        }
        return std::nullopt;
    }

    const Tokens& tokens_;
    std::size_t at_;
    std::size_t end_;
    const LocalNames& locals_;
};

}  // namespace

// Line feeds and semicolons outside quotes and comments become `end` tokens that keep the
// character, so callers can tell which one ended a statement. Other blanks leave no token, and
// quotes left open end at their line.
Tokens gnuplot_tokens(const std::string& text) {
    Tokens tokens;
    tokens.reserve(text.size() / 4 + 4);
    std::size_t i = 0;
    while (i < text.size()) {
        const char c = text[i];
        if (c == '\n' || c == ';') {
            tokens.push_back({TokenKind::end, std::string(1, c), {}});
            ++i;
        } else if (c == ' ' || c == '\t' || c == '\r') {
            ++i;
        } else if (c == '#') {
            while (i < text.size() && text[i] != '\n') ++i;
        } else if (c == '"' || c == '\'') {
            // `text` keeps the source with its quotes, so the string can be sent back to gnuplot
            // unchanged, while `value` holds the content with escapes resolved.
            Token token{TokenKind::text, {}, {}};
            const std::size_t end =
                c == '"' ? read_double_quoted(text, i, &token.value) : read_single_quoted(text, i, &token.value);
            token.text = text.substr(i, end - i);
            tokens.push_back(std::move(token));
            i = end;
        } else if (is_digit(c) || (c == '.' && i + 1 < text.size() && is_digit(text[i + 1]))) {
            const std::size_t end = read_number(text, i);
            tokens.push_back({TokenKind::number, text.substr(i, end - i), {}});
            i = end;
        } else if (is_name_start(c) || (c == '$' && i + 1 < text.size() && is_name_start(text[i + 1]))) {
            std::size_t end = i + 1;
            while (end < text.size() && is_name_char(text[end])) ++end;
            tokens.push_back({TokenKind::word, text.substr(i, end - i), {}});
            i = end;
        } else {
            std::size_t length = 1;
            for (const char* op : two_char_operators) {
                // At the last character compare() sees only one character, so it cannot match and
                // the token stays one long.
                if (text.compare(i, 2, op) == 0) length = 2;
            }
            tokens.push_back({TokenKind::punct, text.substr(i, length), {}});
            i += length;
        }
    }
    return tokens;
}

// Opening minus closing braces, not counting those in strings or comments. It can be negative for
// a line that closes more than it opens, and "} else {" gives 0.
int gnuplot_brace_balance(const std::string& text) {
    if (text.find_first_of("{}") == std::string::npos) {
        return 0;  // the usual line, without reading it into tokens
    }
    int balance = 0;
    for (const Token& token : gnuplot_tokens(text)) {
        if (is_punct(token, "{")) ++balance;
        if (is_punct(token, "}")) --balance;
    }
    return balance;
}

// The `$` in the pattern marks the shortest form allowed: "pl$ot" accepts "pl", "plo" and "plot",
// but not "p" or "plots". Without a mark only the full word matches.
bool gnuplot_abbreviates(const std::string& word, const char* pattern) {
    const char* mark = std::strchr(pattern, '$');
    const std::size_t shortest = mark ? static_cast<std::size_t>(mark - pattern) : std::strlen(pattern);
    std::string full(pattern);
    if (mark) full.erase(shortest, 1);
    return word.size() >= shortest && word.size() <= full.size() && full.compare(0, word.size(), word) == 0;
}

bool is_end(const Token& token) { return token.kind == TokenKind::end; }
bool is_punct(const Token& token, const char* text) { return token.kind == TokenKind::punct && token.text == text; }
bool is_word(const Token& token, const char* text) { return token.kind == TokenKind::word && token.text == text; }

// Returns the index after the bracket that closes the one at `open`: for `( a [ 1 ] )` starting at
// 0 that is 6. An unclosed bracket gives `end`, the same as one closed by the last token. The
// three kinds share one depth count and are not checked against each other.
std::size_t closing_bracket(const Tokens& tokens, std::size_t open, std::size_t end) {
    int depth = 0;
    for (std::size_t i = open; i < end; ++i) {
        if (tokens[i].kind != TokenKind::punct) continue;
        const std::string& t = tokens[i].text;
        if (t == "(" || t == "[" || t == "{") ++depth;
        if ((t == ")" || t == "]" || t == "}") && --depth == 0) return i + 1;
    }
    return end;
}

// An exact entry wins over a prefix, so a name with a recorded value keeps it even when a prefix
// covers it. True with an empty value means the name changed to something unknown; on false,
// `*value` is left untouched.
bool LocalNames::changed(const std::string& name, std::optional<long long>* value) const {
    const auto found = values.find(name);
    if (found != values.end()) {
        *value = found->second;
        return true;
    }
    for (const std::string& prefix : changed_prefixes) {
        if (name.compare(0, prefix.size(), prefix) == 0) {
            *value = std::nullopt;
            return true;
        }
    }
    return false;
}

ExpressionValue gnuplot_expression(const Tokens& tokens, std::size_t begin, std::size_t end, const LocalNames& locals) {
    if (begin >= end) return {ExpressionValue::unknowable, 0, {}};
    if (std::optional<Number> value = ConstantReader(tokens, begin, end, locals).read()) {
        return {ExpressionValue::known, value->value, {}};
    }
    std::string query;
    for (std::size_t i = begin; i < end; ++i) {
        const Token& token = tokens[i];
        std::optional<long long> local;
        // A word before "(" is a function call and keeps its name in the query, even if a variable
        // of that name changed; its arguments are still replaced.
        const bool called = i + 1 < end && is_punct(tokens[i + 1], "(");
        if (token.kind == TokenKind::word && !called && locals.changed(token.text, &local)) {
            // gnuplot still holds the value from before this text.
            if (!local) return {ExpressionValue::unknowable, 0, {}};
            // The parentheses keep a negative value whole: with n = -2, `n**2 + m` is sent as
            // "(-2) ** 2 + m", whereas a bare -2 ** 2 would be -4.
            query += (query.empty() ? "(" : " (") + std::to_string(*local) + ")";
            continue;
        }
        // An expression cannot run past the end of its statement, so a range holding a separator
        // is not sent to gnuplot.
        if (is_end(token)) return {ExpressionValue::unknowable, 0, {}};
        query += (query.empty() ? "" : " ") + token.text;
    }
    return {ExpressionValue::ask, 0, query};
}

}  // namespace KORVEL
