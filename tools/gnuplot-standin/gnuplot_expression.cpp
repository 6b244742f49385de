/*
 * Evaluates a small part of gnuplot's expression language directly from text, without building a
 * tree. Parser reads and computes in one pass; a call to a user's function starts another Parser
 * on the function's body with the arguments as its locals. Names supplies the variables and
 * functions, and function_definition produces the entries such a function table holds. Two
 * exceptions carry failure out: GnuplotError for what gnuplot itself would report, and Unmodelled
 * for syntax or functions not covered here. Values keep integer and real apart throughout, which
 * gnuplot_sprintf and print_text depend on.
 */
#include "gnuplot_expression.h"

#include <cctype>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <utility>

namespace standin {

// The three makers set the kind and its own member only. The other members keep their defaults, so
// number() of a text is 0 and callers have to test is_text() first.
Value Value::of_text(std::string text) {
    Value value;
    value.kind = Kind::text;
    value.text = std::move(text);
    return value;
}

Value Value::of_integer(long long number) {
    Value value;
    value.kind = Kind::integer;
    value.integer = number;
    return value;
}

Value Value::of_real(double number) {
    Value value;
    value.kind = Kind::real;
    value.real = number;
    return value;
}

// With no opening quote, at stays where it was. With an opening quote but no closing one the
// result is also nothing, but at has then run to the end of the text.
std::optional<std::string> read_quoted(const std::string& text, std::string::size_type& at) {
    if (at >= text.size() || (text[at] != '"' && text[at] != '\'')) {
        return std::nullopt;
    }
    const char quote = text[at++];
    std::string value;
    while (at < text.size()) {
        const char c = text[at++];
        // Inside single quotes a doubled quote stands for one, so 'it''s' reads as it's. A
        // backslash is an ordinary character there.
        if (quote == '\'' && c == '\'') {
            if (at < text.size() && text[at] == '\'') {
                value += '\'';
                ++at;
                continue;
            }
            return value;
        }
        if (quote == '"' && c == '"') {
            return value;
        }
        // In double quotes n, r and t become control characters and any other escaped character
        // stands for itself, which is how \" avoids ending the text.
        if (quote == '"' && c == '\\' && at < text.size()) {
            const char e = text[at++];
            value += e == 'n' ? '\n' : e == 'r' ? '\r' : e == 't' ? '\t' : e;
            continue;
        }
        value += c;
    }
    return std::nullopt;
}

namespace {

// Deep enough for any function Korvel or a test defines, and a bound on a
// function that calls itself.
constexpr int deepest_call = 64;

// The cast matters: isalpha and isalnum are undefined for negative values, which a plain char can
// hold for bytes above 127.
bool starts_name(char c) { return std::isalpha(static_cast<unsigned char>(c)) != 0 || c == '_'; }
bool continues_name(char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_'; }

// Recursive descent over one text. A branch that is not taken is parsed with
// live false: checked for its form, but nothing in it is looked up or
// evaluated, as gnuplot's conditional evaluates one side only.
class Parser {
public:
    // locals: the parameters of the user's function being run, if any.
    Parser(const std::string& text, const Names& names, const std::map<std::string, Value>* locals, int depth)
        : text_(text), names_(names), locals_(locals), depth_(depth) {}

    // Reads a unary, then optionally ? and : with a full expression on each side, so a?b:c?d:e
    // groups as a?b:(c?d:e). Both sides are always parsed, because at_ has to end up behind the
    // whole conditional. For 0 ? x : 2 the x is passed over without a lookup and 2 is returned.
    Value expression(bool live) {
        Value condition = unary(live);
        skip_blanks();
        if (!take('?')) {
            return condition;
        }
        // live is tested first because a condition in a dead branch is only a placeholder whose
        // truth means nothing.
        const bool yes = live && truth(condition);
        Value then = expression(live && yes);
        skip_blanks();
        if (!take(':')) {
            throw Unmodelled{};
        }
        Value otherwise = expression(live && !yes);
        return yes ? then : otherwise;
    }

    // Needs at least one expression. Blanks are skipped after each, so on return at_ rests on the
    // character that ended the list.
    std::vector<Value> list(bool live) {
        std::vector<Value> values{expression(live)};
        skip_blanks();
        while (take(',')) {
            values.push_back(expression(live));
            skip_blanks();
        }
        return values;
    }

    bool at_end() {
        skip_blanks();
        return at_ == text_.size();
    }

private:
    static bool truth(const Value& value) {
        if (value.is_text()) {
            throw Unmodelled{};
        }
        return value.number() != 0;
    }

    // Recursion allows repeated signs, so --3 is 3, and an integer stays an integer. There are no
    // binary operators: in 1-2 the parser stops after 1, and the leftover makes the caller throw
    // Unmodelled.
    Value unary(bool live) {
        skip_blanks();
        if (take('-')) {
            Value value = unary(live);
            if (value.is_text()) {
                throw Unmodelled{};
            }
            return value.kind == Value::Kind::integer ? Value::of_integer(-value.integer) : Value::of_real(-value.real);
        }
        return primary(live);
    }

    Value primary(bool live) {
        skip_blanks();
        if (at_ >= text_.size()) {
            throw Unmodelled{};
        }
        const char c = text_[at_];
        if (c == '(') {
            ++at_;
            Value value = expression(live);
            skip_blanks();
            if (!take(')')) {
                throw Unmodelled{};
            }
            return value;
        }
        if (c == '"' || c == '\'') {
            // read_quoted moves at_ itself, past the closing quote.
            if (auto text = read_quoted(text_, at_)) {
                return Value::of_text(std::move(*text));
            }
            throw Unmodelled{};
        }
        // A point starts a number only when a digit follows, as in .5; a lone point falls through
        // to Unmodelled.
        if (std::isdigit(static_cast<unsigned char>(c)) != 0 ||
            (c == '.' && at_ + 1 < text_.size() && std::isdigit(static_cast<unsigned char>(text_[at_ + 1])) != 0)) {
            return number();
        }
        // A name followed by a parenthesis, with blanks allowed between, is a call. Its arguments
        // are evaluated before the function is looked up, so an undefined variable among them is
        // reported even when the function is unknown.
        if (starts_name(c)) {
            const std::string::size_type from = at_;
            while (at_ < text_.size() && continues_name(text_[at_])) ++at_;
            const std::string name = text_.substr(from, at_ - from);
            skip_blanks();
            if (take('(')) {
                return call(name, arguments(live), live);
            }
            // Value() is the integer 0, a placeholder that the untaken branch discards.
            return live ? variable(name) : Value();
        }
        throw Unmodelled{};
    }

    // A number literal: an integer (gnuplot reads 0x.. as hex and 0.. as
    // octal) unless it has a point or an exponent.
    Value number() {
        // end covers the run of letters and digits from at_. An e in it makes a real, except in
        // hex, where 0x1e is the integer 30. A point right after the run also makes a real: 1.5
        // has the run 1, and .5 has an empty one.
        const char* start = text_.c_str() + at_;
        std::string::size_type end = at_;
        while (end < text_.size() && std::isalnum(static_cast<unsigned char>(text_[end])) != 0) ++end;
        const bool hex = text_.compare(at_, 2, "0x") == 0 || text_.compare(at_, 2, "0X") == 0;
        bool real = false;
        for (std::string::size_type i = at_; i < end && !hex; ++i) {
            real = real || text_[i] == 'e' || text_[i] == 'E';
        }
        real = real || (!hex && end < text_.size() && text_[end] == '.');
        char* stop = nullptr;
        // Base 0 lets strtoll choose by prefix: 010 is 8 and 0x10 is 16. An integer too large for
        // long long comes back as its largest value.
        Value value =
            real ? Value::of_real(std::strtod(start, &stop)) : Value::of_integer(std::strtoll(start, &stop, 0));
        at_ += static_cast<std::string::size_type>(stop - start);
        // For 08 strtoll stops after the 0, because 8 is no octal digit, and the 8 left over is
        // caught here.
        if (at_ < text_.size() && continues_name(text_[at_])) {
            throw Unmodelled{};  // 1abc, or a digit its base does not have
        }
        return value;
    }

    std::vector<Value> arguments(bool live) {
        std::vector<Value> values;
        skip_blanks();
        // Handled ahead of list, which would reject an empty argument list.
        if (take(')')) {
            return values;
        }
        values = list(live);
        if (!take(')')) {
            throw Unmodelled{};
        }
        return values;
    }

    Value variable(const std::string& name) const {
        // Parameters hide variables of the same name. A body sees its own parameters and the outer
        // variables, but not the parameters of the function that called it.
        if (locals_ != nullptr) {
            const auto local = locals_->find(name);
            if (local != locals_->end()) {
                return local->second;
            }
        }
        // names_.variable must hold a function by the time a live name is read; calling an empty
        // std::function throws.
        if (auto value = names_.variable(name)) {
            return *value;
        }
        throw GnuplotError{"undefined variable: " + name};
    }

    Value call(const std::string& name, const std::vector<Value>& arguments, bool live) const {
        // These built-in names are matched before the user's functions, so a user's function
        // called exists, value or sprintf is never reached.
        if (name == "exists" || name == "value") {
            if (arguments.size() != 1) {
                throw Unmodelled{};
            }
            // The argument count is checked even in a dead branch, but the kind is not, because
            // dead variables arrive as integer placeholders and would be refused wrongly.
            if (!live) {
                return Value();
            }
            if (!arguments[0].is_text()) {
                throw Unmodelled{};
            }
            // gnuplot looks the name up among the variables, never among
            // the parameters of a function that calls exists or value.
            const std::optional<Value> found = names_.variable(arguments[0].text);
            if (name == "exists") {
                return Value::of_integer(found ? 1 : 0);
            }
            // value() of an undefined name gives NaN, where using the name directly throws
            // GnuplotError.
            return found ? *found : Value::of_real(std::nan(""));
        }
        if (name == "sprintf") {
            if (arguments.empty()) {
                throw Unmodelled{};
            }
            if (!live) {
                return Value();
            }
            if (!arguments[0].is_text()) {
                throw Unmodelled{};
            }
            return Value::of_text(
                gnuplot_sprintf(arguments[0].text, std::vector<Value>(arguments.begin() + 1, arguments.end())));
        }
        // Without a function table the iterator is only a default one, so the null test below has
        // to come before it is compared or used.
        const auto defined =
            names_.functions != nullptr ? names_.functions->find(name) : UserFunctions::const_iterator();
        if (names_.functions == nullptr || defined == names_.functions->end()) {
            throw Unmodelled{};  // one of gnuplot's own, which the stand-in does not know
        }
        const UserFunction& function = defined->second;
        // Applies to untaken branches too. The outermost text has depth 0, so 64 bodies can be
        // nested and the next call throws.
        if (function.parameters.size() != arguments.size() || depth_ >= deepest_call) {
            throw Unmodelled{};
        }
        if (!live) {
            return Value();
        }
        std::map<std::string, Value> locals;
        for (std::size_t i = 0; i < arguments.size(); ++i) {
            locals[function.parameters[i]] = arguments[i];
        }
        // The body is parsed afresh on every call. The new parser refers to locals and the stored
        // body, both of which outlive it.
        Parser body(function.body, names_, &locals, depth_ + 1);
        Value value = body.expression(true);
        // A body is exactly one expression; a comma or other leftover makes the whole call
        // Unmodelled.
        if (!body.at_end()) {
            throw Unmodelled{};
        }
        return value;
    }

    void skip_blanks() {
        while (at_ < text_.size() && (text_[at_] == ' ' || text_[at_] == '\t')) ++at_;
    }

    // Does not skip blanks itself: callers do that first wherever blanks are allowed.
    bool take(char c) {
        if (at_ < text_.size() && text_[at_] == c) {
            ++at_;
            return true;
        }
        return false;
    }

    // Held by reference, as are the names, so both must outlive the parser.
    const std::string& text_;
    const Names& names_;
    const std::map<std::string, Value>* locals_;
    int depth_;
    std::string::size_type at_ = 0;
};

// One conversion of the format: printf's own, with the argument cast to the
// type the conversion takes.
template <class Argument>
std::string printf_one(const std::string& directive, Argument argument) {
    // The first call only measures. The second needs one more byte for the terminating zero, which
    // resize then drops. An empty result and a failed conversion both give an empty string.
    const int size = std::snprintf(nullptr, 0, directive.c_str(), argument);
    if (size <= 0) {
        return std::string();
    }
    std::string text(static_cast<std::size_t>(size) + 1, '\0');
    std::snprintf(&text[0], text.size(), directive.c_str(), argument);
    text.resize(static_cast<std::size_t>(size));
    return text;
}

// A real truncated towards zero as gnuplot hands it to an integer
// conversion; out of range it is clamped rather than undefined.
long long as_integer(const Value& value) {
    if (value.kind == Value::Kind::integer) {
        return value.integer;
    }
    // NaN has to be caught first: it fails both range comparisons, and converting it to an integer
    // is undefined.
    if (std::isnan(value.real)) {
        return 0;
    }
    // The bound lies a little below 2^63 (about 9.223e18), so each real that passes both tests
    // fits a long long. Truncation then turns 3.7 into 3 and -3.7 into -3.
    if (value.real >= 9.2e18) {
        return LLONG_MAX;
    }
    if (value.real <= -9.2e18) {
        return LLONG_MIN;
    }
    return static_cast<long long>(value.real);
}

}  // namespace

// Evaluation goes left to right with no check of the form beforehand, so an undefined variable
// early in the text throws GnuplotError even if something later is not modelled.
std::vector<Value> evaluate_list(const std::string& text, const Names& names) {
    Parser parser(text, names, nullptr, 0);
    std::vector<Value> values = parser.list(true);
    if (!parser.at_end()) {
        throw Unmodelled{};
    }
    return values;
}

Value evaluate(const std::string& text, const Names& names) {
    Parser parser(text, names, nullptr, 0);
    Value value = parser.expression(true);
    // A comma counts as leftover here, so a list is refused.
    if (!parser.at_end()) {
        throw Unmodelled{};
    }
    return value;
}

// Copies plain text and formats one directive at a time: "%5.2f%%" with 3.14159 gives " 3.14%".
// Arguments beyond the last directive are ignored.
std::string gnuplot_sprintf(const std::string& format, const std::vector<Value>& arguments) {
    std::string out;
    std::size_t next = 0;
    std::string::size_type at = 0;
    while (at < format.size()) {
        const std::string::size_type percent = format.find('%', at);
        if (percent == std::string::npos) {
            out += format.substr(at);
            break;
        }
        out += format.substr(at, percent - at);
        // Tested before the arguments are counted, so %% takes none and still becomes % after they
        // have run out.
        if (format.compare(percent, 2, "%%") == 0) {
            out += '%';
            at = percent + 2;
            continue;
        }
        // gnuplot copies the rest as it stands once the arguments run out.
        if (next >= arguments.size()) {
            out += format.substr(percent);
            break;
        }
        std::string::size_type end = percent + 1;
        while (end < format.size() && std::string("-+ #0'").find(format[end]) != std::string::npos) ++end;
        while (end < format.size() && std::isdigit(static_cast<unsigned char>(format[end])) != 0) ++end;
        if (end < format.size() && format[end] == '.') {
            ++end;
            while (end < format.size() && std::isdigit(static_cast<unsigned char>(format[end])) != 0) ++end;
        }
        // The format ended before a conversion letter, so the unfinished directive is copied as
        // text and uses no argument.
        if (end >= format.size()) {
            out += format.substr(percent);
            break;
        }
        const char conversion = format[end];
        // Holds flags, width and precision without the letter, so that a length can be put in
        // between. A star or a length such as l in the format is taken for the conversion letter
        // and refused below, so printf_one's single argument is always enough.
        const std::string directive = format.substr(percent, end - percent);
        const Value& argument = arguments[next++];
        const bool integer = std::string("dioxX").find(conversion) != std::string::npos;
        const bool real = std::string("eEfFgGaA").find(conversion) != std::string::npos;
        if (integer || real || conversion == 'c') {
            if (argument.is_text()) {
                throw GnuplotError{"f_sprintf: attempt to print string value with numeric format"};
            }
            if (integer) {
                // The value is a long long, so the directive needs ll: %05d becomes %05lld.
                out += printf_one(directive + "ll" + conversion, as_integer(argument));
            } else if (real) {
                out += printf_one(directive + conversion, argument.number());
            } else {
                // printf takes the argument of %c as an int.
                out += printf_one(directive + conversion, static_cast<int>(as_integer(argument)));
            }
        } else if (conversion == 's') {
            if (!argument.is_text()) {
                throw GnuplotError{"f_sprintf: attempt to print numeric value with string format"};
            }
            out += printf_one(directive + conversion, argument.text.c_str());
        } else {
            throw GnuplotError{"f_sprintf: unsupported or invalid format specifier"};
        }
        at = end + 1;
    }
    return out;
}

std::string print_text(const Value& value) {
    switch (value.kind) {
        case Value::Kind::text: return value.text;
        case Value::Kind::integer: return std::to_string(value.integer);
        case Value::Kind::real: break;
    }
    // Dealt with before formatting, as printf's own spelling of NaN has neither a point nor an e
    // and would get ".0" appended.
    if (std::isnan(value.real)) {
        return "NaN";
    }
    if (std::isinf(value.real)) {
        return value.real > 0 ? "Inf" : "-Inf";
    }
    // Fifteen significant digits: 2 comes out as "2" and becomes "2.0", while 1e20 gives "1e+20"
    // and is left alone.
    std::string text = printf_one("%.15g", value.real);
    if (text.find_first_of(".e") == std::string::npos) {
        text += ".0";
    }
    return text;
}

// Only the form of the head is checked; the body is kept as text and parsed when the function is
// called. For f(a, b) = a the parameters are a and b and the body is " a", whose leading blank the
// parser skips.
std::optional<std::pair<std::string, UserFunction>> function_definition(const std::string& command) {
    std::string::size_type at = 0;
    // Skips spaces on both sides of the name, so at then rests on the next meaningful character.
    // The result is empty when no name starts there.
    const auto name = [&]() -> std::string {
        while (at < command.size() && command[at] == ' ') ++at;
        const std::string::size_type from = at;
        if (at < command.size() && starts_name(command[at])) {
            while (at < command.size() && continues_name(command[at])) ++at;
        }
        const std::string found = command.substr(from, at - from);
        while (at < command.size() && command[at] == ' ') ++at;
        return found;
    };
    const std::string function_name = name();
    if (function_name.empty() || at >= command.size() || command[at] != '(') {
        return std::nullopt;
    }
    ++at;
    UserFunction function;
    for (;;) {
        const std::string parameter = name();
        // An empty parameter list ends here too, so f()=1 is not taken as a definition.
        if (parameter.empty() || at >= command.size()) {
            return std::nullopt;
        }
        function.parameters.push_back(parameter);
        if (command[at] == ')') {
            ++at;
            break;
        }
        if (command[at] != ',') {
            return std::nullopt;
        }
        ++at;
    }
    while (at < command.size() && command[at] == ' ') ++at;
    // A doubled sign is a comparison, so f(x)==1 must not define f.
    if (at >= command.size() || command[at] != '=' || command.compare(at, 2, "==") == 0) {
        return std::nullopt;
    }
    function.body = command.substr(at + 1);
    return std::make_pair(function_name, std::move(function));
}

}  // namespace standin
