// korvel-gnuplot-standin: plays gnuplot for tests that check exact bytes.
//
// Every byte read on standard input is appended to the file named by
// KORVEL_STANDIN_LOG. The value-query lines that Korvel sends are answered as
// gnuplot answers them: commands split at semicolons; "set print" opens and
// closes the answer file; each query line prints the value of a variable from
// the table in the file named by KORVEL_STANDIN_VARS (lines name=value; a
// value in double quotes is a text, anything else a number); `print "text"`
// prints the text there (or, with no set print file, on its error output, as
// gnuplot does), and `print 42` prints 42; a value it cannot format is an
// error that ends the line; a command that starts with "invalid" is
// complained about on its error output as gnuplot complains about an unknown
// command. GPVAL_PWD is the stand-in's working
// folder, which "cd '...'" changes. "exit" or "quit" ends it, as does the end of its input.
//
// Tests that need a gnuplot that misbehaves set these as well (all unset by
// default, and then it behaves as above):
//   KORVEL_STANDIN_STDERR=text   writes text and a line end to its error
//                                output as it starts;
//   KORVEL_STANDIN_EXIT=N        then exits at once with status N, reading
//                                nothing;
//   KORVEL_STANDIN_READ_LIMIT=N  stops reading once it has taken about N
//                                bytes (its input is read in blocks) and
//                                waits until it is killed; 0: never reads;
//   KORVEL_STANDIN_PAUSE_MS=M    pauses M milliseconds after every line, a
//                                slow but steady reader.
// Portable C++17 only, so it builds for every target Korvel builds for.

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

namespace {

struct Variable {
    bool is_text;
    std::string text;
    double number;
};

using VariableTable = std::map<std::string, Variable>;

VariableTable read_variables(const char* path) {
    VariableTable table;
    if (path == nullptr) {
        return table;
    }
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        const std::string::size_type equals = line.find('=');
        if (equals == std::string::npos) {
            continue;
        }
        const std::string name = line.substr(0, equals);
        const std::string value = line.substr(equals + 1);
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"') {
            table[name] = Variable{true, value.substr(1, value.size() - 2), 0};
        } else {
            table[name] = Variable{false, std::string(), std::strtod(value.c_str(), nullptr)};
        }
    }
    return table;
}

// Reads a gnuplot string literal at text[at] (single or double quoted) and
// moves at past it; nothing when there is none.
std::optional<std::string> read_quoted(const std::string& text, std::string::size_type& at) {
    if (at >= text.size() || (text[at] != '"' && text[at] != '\'')) {
        return std::nullopt;
    }
    const char quote = text[at++];
    std::string value;
    while (at < text.size()) {
        const char c = text[at++];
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
        if (quote == '"' && c == '\\' && at < text.size()) {
            const char e = text[at++];
            value += e == 'n' ? '\n' : e == 'r' ? '\r' : e == 't' ? '\t' : e;
            continue;
        }
        value += c;
    }
    return std::nullopt;
}

// Consumes the literal word at text[at]; false when it is not there.
bool expect(const std::string& text, std::string::size_type& at, const std::string& word) {
    if (text.compare(at, word.size(), word) != 0) {
        return false;
    }
    at += word.size();
    return true;
}

class Standin {
public:
    explicit Standin(VariableTable variables) : variables_(std::move(variables)) {}

    // Acts on one line; false when the line ends the session.
    bool run(const std::string& line) {
        if (line == "exit" || line == "quit") {
            return false;
        }
        run_commands(line);
        return true;
    }

    ~Standin() { close_print(); }

private:
    // The commands of a line or a block, split at the semicolons that stand
    // outside quotes and braces.
    static std::vector<std::string> split_commands(const std::string& text) {
        std::vector<std::string> commands;
        std::string current;
        int depth = 0;
        char quote = 0;
        for (std::string::size_type i = 0; i < text.size(); ++i) {
            const char c = text[i];
            if (quote != 0) {
                current += c;
                if (c == '\\' && quote == '"' && i + 1 < text.size()) {
                    current += text[++i];
                } else if (c == quote) {
                    quote = 0;
                }
                continue;
            }
            if (c == '"' || c == '\'') {
                quote = c;
            } else if (c == '{') {
                ++depth;
            } else if (c == '}') {
                --depth;
            } else if (c == ';' && depth == 0) {
                commands.push_back(current);
                current.clear();
                continue;
            }
            current += c;
        }
        commands.push_back(current);
        return commands;
    }

    // Runs each command; an error ends the rest of the line, as in gnuplot.
    void run_commands(const std::string& text) {
        for (std::string command : split_commands(text)) {
            while (!command.empty() && command.front() == ' ') command.erase(0, 1);
            while (!command.empty() && command.back() == ' ') command.pop_back();
            if (!run_command(command)) {
                return;
            }
        }
    }

    // False when the command is an error (which ends its line).
    bool run_command(const std::string& command) {
        std::string::size_type at = 0;
        if (expect(command, at, "set print ")) {
            if (const auto path = read_quoted(command, at)) {
                close_print();
                print_file_ = std::fopen(path->c_str(), "w");
            }
        } else if (command == "set print") {
            close_print();
        } else if (expect(command, at, "_korvel(n,i)=exists(n)?sprintf(")) {
            define_answer(command, at);
        } else if (expect(command, at, "print _korvel(")) {
            return print_answer(command, at);
        } else if (expect(command, at, "print exists(")) {
            return print_single_answer(command, at);
        } else if (expect(command, at, "print ")) {
            if (const auto text = read_quoted(command, at)) {
                print(*text);
            } else {
                print(command.substr(at));  // a number prints as it is written
            }
        } else if (expect(command, at, "invalid")) {
            // gnuplot's complaint about a command it does not know.
            std::fprintf(stderr, "\ngnuplot> %s\n         ^\n         line 0: invalid command\n\n", command.c_str());
            std::fflush(stderr);  // a C run-time may buffer it when it is a file
            return false;
        } else if (command == "reset errors") {
            error_ = false;
        } else if (expect(command, at, "cd ")) {
            if (const auto folder = read_quoted(command, at)) {
                std::error_code ignored;
                std::filesystem::current_path(*folder, ignored);
                error_ = static_cast<bool>(ignored);
            }
        }
        return true;
    }

    // _korvel(n,i)=exists(n)?sprintf("ANSWER",i,value(n)):sprintf("UNDEFINED",i)
    void define_answer(const std::string& line, std::string::size_type at) {
        const auto answer = read_quoted(line, at);
        if (!answer || !expect(line, at, ",i,value(n)):sprintf(")) {
            return;
        }
        const auto undefined = read_quoted(line, at);
        if (!undefined || !expect(line, at, ",i)") || at != line.size()) {
            return;
        }
        answer_format_ = *answer;
        undefined_format_ = *undefined;
    }

    // The format with its first "%d" replaced by the index.
    static std::string with_index(const std::string& format, const std::string& index) {
        std::string text = format;
        const std::string::size_type d = text.find("%d");
        if (d != std::string::npos) {
            text.replace(d, 2, index);
        }
        return text;
    }

    // print _korvel("N",I): false when the value cannot be formatted.
    bool print_answer(const std::string& line, std::string::size_type at) {
        const auto name = read_quoted(line, at);
        if (!name || !expect(line, at, ",")) {
            return true;
        }
        const std::string::size_type close = line.find(')', at);
        if (close == std::string::npos) {
            return true;
        }
        const std::string index = line.substr(at, close - at);
        return print_value(*name, with_index(answer_format_, index), with_index(undefined_format_, index));
    }

    // print exists("N")?sprintf("ANSWER",value("N")):"UNDEFINED"
    bool print_single_answer(const std::string& line, std::string::size_type at) {
        const auto name = read_quoted(line, at);
        if (!name || !expect(line, at, ")?sprintf(")) {
            return true;
        }
        const auto format = read_quoted(line, at);
        if (!format || !expect(line, at, ",value(")) {
            return true;
        }
        const auto same_name = read_quoted(line, at);
        if (!same_name || !expect(line, at, ")):")) {
            return true;
        }
        const auto undefined = read_quoted(line, at);
        if (!undefined || at != line.size()) {
            return true;
        }
        return print_value(*name, *format, *undefined);
    }

    // Prints the variable's value in format, or undefined when there is none;
    // false when the value cannot be formatted (gnuplot prints nothing then).
    bool print_value(const std::string& name, const std::string& format, const std::string& undefined) {
        const std::optional<Variable> value = lookup(name);
        if (!value) {
            print(undefined);
            return true;
        }
        if (const auto text = format_value(format, *value)) {
            print(*text);
            return true;
        }
        error_ = true;
        return false;
    }

    std::optional<Variable> lookup(const std::string& name) const {
        if (name == "GPVAL_PWD") {
            std::error_code ignored;
            return Variable{true, std::filesystem::current_path(ignored).string(), 0};
        }
        const auto found = variables_.find(name);
        if (found == variables_.end()) {
            return std::nullopt;
        }
        return found->second;
    }

    static std::optional<std::string> format_value(const std::string& format, const Variable& value) {
        if (format.empty()) {
            return std::nullopt;
        }
        const char conversion = format.back();
        const bool number_conversion = std::string("eEfFgGaA").find(conversion) != std::string::npos;
        const bool integer_conversion = std::string("dioxXc").find(conversion) != std::string::npos;
        char buffer[4096];
        if (value.is_text && conversion == 's') {
            std::snprintf(buffer, sizeof buffer, format.c_str(), value.text.c_str());
        } else if (!value.is_text && number_conversion) {
            std::snprintf(buffer, sizeof buffer, format.c_str(), value.number);
        } else if (!value.is_text && integer_conversion) {
            std::snprintf(buffer, sizeof buffer, format.c_str(), static_cast<int>(value.number));
        } else {
            return std::nullopt;
        }
        return std::string(buffer);
    }

    // Where gnuplot's print goes: the set print file, or else its error output.
    void print(const std::string& text) {
        std::FILE* to = print_file_ != nullptr ? print_file_ : stderr;
        std::fputs(text.c_str(), to);
        std::fputc('\n', to);
        if (to == stderr) {
            std::fflush(stderr);
        }
    }

    void close_print() {
        if (print_file_ != nullptr) {
            std::fclose(print_file_);
            print_file_ = nullptr;
        }
    }

    VariableTable variables_;
    std::string answer_format_;  // of the last _korvel definition
    std::string undefined_format_;
    std::FILE* print_file_ = nullptr;
    bool error_ = false;
};

// A number from the environment; fallback when the variable is unset.
long environment_number(const char* name, long fallback) {
    const char* value = std::getenv(name);
    return value != nullptr ? std::strtol(value, nullptr, 10) : fallback;
}

// Keeps its input open and unread until it is killed.
[[noreturn]] void wait_for_ever() {
    for (;;) {
        std::this_thread::sleep_for(std::chrono::hours(1));
    }
}

}  // namespace

int main() {
    if (const char* text = std::getenv("KORVEL_STANDIN_STDERR")) {
        std::fprintf(stderr, "%s\n", text);
        std::fflush(stderr);
    }
    if (std::getenv("KORVEL_STANDIN_EXIT") != nullptr) {
        return static_cast<int>(environment_number("KORVEL_STANDIN_EXIT", 0));
    }
    const long read_limit = environment_number("KORVEL_STANDIN_READ_LIMIT", -1);
    const long pause_ms = environment_number("KORVEL_STANDIN_PAUSE_MS", 0);
    if (read_limit == 0) {
        wait_for_ever();
    }
    const char* log_path = std::getenv("KORVEL_STANDIN_LOG");
    std::FILE* log = log_path != nullptr ? std::fopen(log_path, "ab") : nullptr;
    Standin standin(read_variables(std::getenv("KORVEL_STANDIN_VARS")));
    long bytes_read = 0;

    std::string line;
    char chunk[4096];
    while (std::fgets(chunk, sizeof chunk, stdin) != nullptr) {
        const std::string piece(chunk);
        if (log != nullptr) {
            // Logged as it arrives, so a test can read the log while the plot lives.
            std::fwrite(piece.data(), 1, piece.size(), log);
            std::fflush(log);
        }
        bytes_read += static_cast<long>(piece.size());
        if (read_limit > 0 && bytes_read >= read_limit) {
            wait_for_ever();
        }
        if (pause_ms > 0 && !piece.empty() && piece.back() == '\n') {
            std::this_thread::sleep_for(std::chrono::milliseconds(pause_ms));
        }
        line += piece;
        if (line.empty() || line.back() != '\n') {
            continue;
        }
        line.pop_back();
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        const bool go_on = standin.run(line);
        line.clear();
        if (!go_on) {
            break;
        }
    }
    if (log != nullptr) {
        std::fclose(log);
    }
    return 0;
}
