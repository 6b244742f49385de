#ifndef KORVEL_ENGINE_GNUPLOT_STATEMENT_H
#define KORVEL_ENGINE_GNUPLOT_STATEMENT_H

// The pieces of gnuplot's command syntax that the reader model needs: the
// tokens of a command text and the integer value of a constant expression.

#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace KORVEL {

enum class TokenKind {
    word,    // a name, a keyword, or `$name`
    number,  // a numeric literal
    text,    // a quoted string; `value` holds its characters
    punct,   // an operator or bracket, one or two characters
    end,     // `;` or a line end: `text` tells which
};

struct Token {
    TokenKind kind;
    std::string text;   // as written (the quotes of a string included)
    std::string value;  // a string's characters, unescaped
};

using Tokens = std::vector<Token>;

// The tokens of `text`, comments left out (a comment runs to the line end).
Tokens gnuplot_tokens(const std::string& text);

// `{` minus `}` outside quotes and comments: above 0 while a block is open.
int gnuplot_brace_balance(const std::string& text);

// Whether `word` is one of the spellings gnuplot accepts for `pattern`, where
// the `$` marks the shortest (`p$lot` takes p, pl, plo and plot).
bool gnuplot_abbreviates(const std::string& word, const char* pattern);

bool is_end(const Token& token);
bool is_punct(const Token& token, const char* text);
bool is_word(const Token& token, const char* text);

// The index just past the bracket that closes the one at `open` ( `(`, `[`
// or `{` ), or `end` when it is not closed before `end`.
std::size_t closing_bracket(const Tokens& tokens, std::size_t open, std::size_t end);

// Names the expression's value rests on, for gnuplot's own variables that a
// statement earlier in the same text has changed.
struct LocalNames {
    std::map<std::string, std::optional<long long>> values;  // nothing: changed, value unknown
    std::vector<std::string> changed_prefixes;               // STATS_, FIT_, ...
    // Whether `name` was changed here; `value` is then its value, if known.
    bool changed(const std::string& name, std::optional<long long>* value) const;
};

// The value of the expression in tokens [begin, end), as gnuplot's integer
// contexts take it (truncated toward zero), when it needs nothing from
// gnuplot. `query_text` receives the expression to ask gnuplot instead, with
// the known local values put in, unless it rests on an unknown local value.
struct ExpressionValue {
    enum Kind { known, ask, unknowable } kind;
    double value;
    std::string query_text;
};
ExpressionValue gnuplot_expression(const Tokens& tokens, std::size_t begin, std::size_t end, const LocalNames& locals);

}  // namespace KORVEL

#endif
