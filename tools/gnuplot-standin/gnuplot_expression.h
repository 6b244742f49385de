#ifndef KORVEL_TOOLS_GNUPLOT_STANDIN_GNUPLOT_EXPRESSION_H
#define KORVEL_TOOLS_GNUPLOT_STANDIN_GNUPLOT_EXPRESSION_H

// The part of gnuplot's expressions that Korvel's queries and the tests'
// print lines use: literals, variables, parentheses, unary minus, the
// conditional operator, exists(), value(), sprintf() and functions defined
// by the user. Anything else is not modelled, and the command that holds it
// is left alone.

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace standin {

// A gnuplot value: a text, an integer or a real, as gnuplot keeps them apart.
struct Value {
    enum class Kind { text, integer, real };
    Kind kind = Kind::integer;
    std::string text;
    long long integer = 0;
    double real = 0;

    static Value of_text(std::string text);
    static Value of_integer(long long number);
    static Value of_real(double number);
    bool is_text() const { return kind == Kind::text; }
    double number() const { return kind == Kind::integer ? static_cast<double>(integer) : real; }
};

// An error as gnuplot reports it: it ends the line being run (and every file
// loaded below it). Errors met while parsing echo the line with a caret under
// column; errors met while evaluating only name their line.
struct GnuplotError {
    std::string message;
    bool echo_line = false;
    std::size_t column = 0;
};

// Thrown for a construct the stand-in does not model; the caller decides
// what to do with such a command.
struct Unmodelled {};

// A function the user defined as name(parameters)=body.
struct UserFunction {
    std::vector<std::string> parameters;
    std::string body;
};

using UserFunctions = std::map<std::string, UserFunction>;

// Where an expression's names come from: variables (nothing when undefined)
// and the user's functions.
struct Names {
    std::function<std::optional<Value>(const std::string&)> variable;
    const UserFunctions* functions = nullptr;
};

// Reads a gnuplot string literal at text[at] (single or double quoted, with
// gnuplot's escapes) and moves at past it; nothing when there is none.
std::optional<std::string> read_quoted(const std::string& text, std::string::size_type& at);

// The comma-separated expressions of text, evaluated as print and printerr
// evaluate their arguments. Throws GnuplotError or Unmodelled.
std::vector<Value> evaluate_list(const std::string& text, const Names& names);

// The one expression that is the whole text. Throws like evaluate_list.
Value evaluate(const std::string& text, const Names& names);

// sprintf(format, arguments...) as gnuplot formats it; throws GnuplotError
// with gnuplot's complaint when a value does not fit its conversion.
std::string gnuplot_sprintf(const std::string& format, const std::vector<Value>& arguments);

// The text print writes for the value (a real always shows a point or an
// exponent, as gnuplot prints it).
std::string print_text(const Value& value);

// name(parameter, ...)=body: the name and the function, or nothing when the
// command is not a function definition.
std::optional<std::pair<std::string, UserFunction>> function_definition(const std::string& command);

}  // namespace standin

#endif
