// korvel-gnuplot-standin: plays gnuplot for tests that check exact bytes.
//
// Every line read on standard input is appended to the file named by
// KORVEL_STANDIN_LOG as it arrives, except the line load 'DIR/inline-N.gnu'
// (a file through which Korvel hands over a command and its inline data):
// the file's content stands in the log in its place, so that the log shows
// the command, its rows and the e in the order gnuplot reads them.
//
// It runs what it reads as gnuplot would, for the commands Korvel's tests
// need: lines split at semicolons; print and printerr of texts, numbers,
// variables, exists(), value(), sprintf(), the conditional operator and
// functions the user defines (name(a,b)=...), print to the file of
// set print "FILE" [append] until set print / unset print (with none, to the
// error output), printerr to the error output; load 'FILE' or "FILE" runs the
// file's lines (nested loads too), an exit there ends that file only; pause
// N sleeps N seconds reading nothing, so the pipe fills as before a gnuplot
// that waits (pause -1 and pause mouse do not wait); cd '...' changes its
// working folder, which GPVAL_PWD holds; exit or quit on the pipe ends it,
// as does the end of its input. Other commands and data rows do nothing.
// Variables come from the file named by KORVEL_STANDIN_VARS (lines
// name=value; a value in double quotes is a text, one written as an integer
// an integer, anything else a real). Errors end their line as in gnuplot,
// with gnuplot's complaint on the error output: an undefined variable, a
// value sprintf cannot format, a command that starts with "invalid" (an
// unknown command, echoed with a caret), a file load cannot read. In a
// loaded file the complaint says "FILE" line N where the pipe's says line 0,
// and the error abandons every file being loaded and the rest of the pipe's
// line, as gnuplot's does.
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
//                                slow but steady reader;
//   KORVEL_STANDIN_LINGER_MS=M   once it stops reading (its input has ended,
//                                or exit), waits M milliseconds before it
//                                exits, as a gnuplot busy with a plot does.
// Portable C++17 only, so it builds for every target Korvel builds for.

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "gnuplot_expression.h"

namespace {

using standin::GnuplotError;
using standin::Unmodelled;
using standin::Value;

using VariableTable = std::map<std::string, Value>;

// A number in the table is an integer when it is written as one, as gnuplot
// keeps x=3 and x=3.0 apart.
Value table_number(const std::string& text) {
    char* end = nullptr;
    const long long integer = std::strtoll(text.c_str(), &end, 10);
    if (!text.empty() && *end == '\0') {
        return Value::of_integer(integer);
    }
    return Value::of_real(std::strtod(text.c_str(), nullptr));
}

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
            table[name] = Value::of_text(value.substr(1, value.size() - 2));
        } else {
            table[name] = table_number(value);
        }
    }
    return table;
}

// Consumes the literal word at text[at]; false when it is not there.
bool expect(const std::string& text, std::string::size_type& at, const std::string& word) {
    if (text.compare(at, word.size(), word) != 0) {
        return false;
    }
    at += word.size();
    return true;
}

bool only_blanks_from(const std::string& text, std::string::size_type at) {
    return text.find_first_not_of(" \t", at) == std::string::npos;
}

// The whole file's bytes, or nothing when it cannot be read.
std::optional<std::string> file_bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return std::nullopt;
    }
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The file that a line of the single command load 'FILE' (or "FILE") names.
std::optional<std::string> loaded_file(const std::string& line) {
    std::string::size_type at = 0;
    if (!expect(line, at, "load ")) {
        return std::nullopt;
    }
    at = line.find_first_not_of(' ', at);
    if (at == std::string::npos) {
        return std::nullopt;
    }
    std::optional<std::string> path = standin::read_quoted(line, at);
    if (!path || !only_blanks_from(line, at)) {
        return std::nullopt;
    }
    return path;
}

// Whether the beginning of a line still being read may be that of a load.
bool may_be_a_load(const std::string& beginning) {
    const std::string load = "load ";
    const std::size_t n = beginning.size() < load.size() ? beginning.size() : load.size();
    return beginning.compare(0, n, load, 0, n) == 0;
}

// Whether the file's own name is inline-<digits>.gnu, the form of the files
// through which Korvel hands gnuplot a command with its inline data.
bool is_inline_data_file(const std::string& path) {
    const std::string::size_type slash = path.find_last_of("/\\");
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    const std::string head = "inline-", tail = ".gnu";
    if (name.size() <= head.size() + tail.size() || name.compare(0, head.size(), head) != 0 ||
        name.compare(name.size() - tail.size(), tail.size(), tail) != 0) {
        return false;
    }
    const std::string digits = name.substr(head.size(), name.size() - head.size() - tail.size());
    return digits.find_first_not_of("0123456789") == std::string::npos;
}

// Thrown once an error inside a loaded file has been reported: gnuplot then
// abandons every file being loaded and the rest of the pipe's line.
struct LoadsAbandoned {};

// Bounds a file that loads itself; gnuplot has its own, far larger, bound.
constexpr std::size_t deepest_load = 64;

class Standin {
public:
    explicit Standin(VariableTable variables) : variables_(std::move(variables)) {}

    // Runs one line read from the pipe; false when it ends the session.
    bool run_pipe_line(const std::string& line) {
        try {
            return run_line(line);
        } catch (const LoadsAbandoned&) {
            return true;
        }
    }

    ~Standin() { close_print(); }

private:
    // A command of a line and the column where it starts.
    struct Piece {
        std::string::size_type column;
        std::string text;
    };

    // A loaded file being run: its name as the load gave it and the number
    // of its line being run.
    struct Source {
        std::string name;
        long line;
    };

    // The commands of a line or a block, split at the semicolons that stand
    // outside quotes and braces.
    static std::vector<Piece> split_commands(const std::string& text) {
        std::vector<Piece> commands;
        Piece current{0, std::string()};
        int depth = 0;
        char quote = 0;
        for (std::string::size_type i = 0; i < text.size(); ++i) {
            const char c = text[i];
            if (quote != 0) {
                current.text += c;
                if (c == '\\' && quote == '"' && i + 1 < text.size()) {
                    current.text += text[++i];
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
                current = Piece{i + 1, std::string()};
                continue;
            }
            current.text += c;
        }
        commands.push_back(current);
        return commands;
    }

    // Runs each command of the line; false when an exit ended it. An error
    // ends the rest of the line, as in gnuplot, and is reported here, where
    // the line's place is known.
    bool run_line(const std::string& raw_line) {
        const std::string::size_type first = raw_line.find_first_not_of(" \t");
        const std::string line = first == std::string::npos ? std::string() : raw_line.substr(first);
        for (Piece piece : split_commands(line)) {
            std::string& command = piece.text;
            while (!command.empty() && command.front() == ' ') {
                command.erase(0, 1);
                ++piece.column;
            }
            while (!command.empty() && command.back() == ' ') command.pop_back();
            try {
                if (!run_command(command)) {
                    return false;
                }
            } catch (const GnuplotError& error) {
                complain(line, piece.column + error.column, error);
                if (!sources_.empty()) {
                    throw LoadsAbandoned{};
                }
                return true;
            }
        }
        return true;
    }

    // gnuplot's report of an error, on its error output: the line and a
    // caret for an error of form, then where it happened and what it was.
    void complain(const std::string& line, std::string::size_type column, const GnuplotError& error) const {
        std::string text;
        if (error.echo_line) {
            text = "\ngnuplot> " + line + "\n" + std::string(9 + column, ' ') + "^\n";
        }
        const std::string where = sources_.empty()
                                      ? std::string("line 0")
                                      : "\"" + sources_.back().name + "\" line " + std::to_string(sources_.back().line);
        text += "         " + where + ": " + error.message + "\n\n";
        std::fputs(text.c_str(), stderr);
        std::fflush(stderr);  // a C run-time may buffer it when it is a file
    }

    // False when the command is an exit, which ends its file (or, on the
    // pipe, the session).
    bool run_command(const std::string& command) {
        std::string::size_type at = 0;
        if (command == "exit" || command == "quit" || expect(command, at, "exit ")) {
            return false;
        }
        at = 0;
        if (command == "set print" || command == "unset print") {
            close_print();
        } else if (expect(command, at, "set print ")) {
            set_print(command, at);
        } else if (expect(command, at, "printerr ")) {
            print_to(stderr, command.substr(at));
        } else if (expect(command, at, "print ")) {
            print_to(print_file_, command.substr(at));
        } else if (const auto path = loaded_file(command)) {
            load(*path);
        } else if (expect(command, at, "pause ")) {
            pause(command, at);
        } else if (expect(command, at, "invalid")) {
            throw GnuplotError{"invalid command", true, 0};
        } else if (expect(command, at, "cd ")) {
            if (const auto folder = standin::read_quoted(command, at)) {
                std::error_code ignored;
                std::filesystem::current_path(*folder, ignored);
            }
        } else if (auto definition = standin::function_definition(command)) {
            functions_[definition->first] = std::move(definition->second);
        }
        return true;
    }

    // set print "FILE" [append]
    void set_print(const std::string& command, std::string::size_type at) {
        const auto path = standin::read_quoted(command, at);
        if (!path) {
            return;
        }
        const bool append = command.compare(at, 7, " append") == 0;
        close_print();
        print_file_ = std::fopen(path->c_str(), append ? "a" : "w");
    }

    // Runs the file's lines as if they came down the pipe; its errors are
    // reported with its name and line.
    void load(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        if (!in) {
            throw GnuplotError{"Cannot load input from '" + path + "'"};
        }
        if (sources_.size() >= deepest_load) {
            throw GnuplotError{"load nested too deeply"};
        }
        sources_.push_back(Source{path, 0});
        struct Pop {
            std::vector<Source>& sources;
            ~Pop() { sources.pop_back(); }
        } pop{sources_};
        const std::size_t mine = sources_.size() - 1;
        for (std::string line; std::getline(in, line);) {
            ++sources_[mine].line;
            if (!line.empty() && line.back() == '\r') {
                line.pop_back();
            }
            if (!run_line(line)) {
                return;
            }
        }
    }

    // pause SECONDS ["text"]: sleeps, reading nothing meanwhile, so that the
    // pipe fills as it does before a gnuplot that waits. pause -1 and pause
    // mouse, which wait for a person, do not wait here.
    void pause(const std::string& command, std::string::size_type at) {
        const char* start = command.c_str() + at;
        char* end = nullptr;
        const double seconds = std::strtod(start, &end);
        if (end == start) {
            return;
        }
        std::string::size_type rest = command.find_first_not_of(' ', at + static_cast<std::size_t>(end - start));
        if (rest != std::string::npos) {
            if (const auto text = standin::read_quoted(command, rest)) {
                std::fprintf(stderr, "%s\n", text->c_str());
                std::fflush(stderr);
            }
        }
        if (seconds > 0) {
            std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
        }
    }

    // print and printerr: the values joined by blanks, and a line end. What
    // the stand-in cannot evaluate, print writes as it stands (a quoted text
    // unquoted) and printerr leaves out, so that no half-understood query
    // line can pass for an answer.
    void print_to(std::FILE* to, const std::string& arguments) {
        std::string text;
        try {
            for (const Value& value : standin::evaluate_list(arguments, names())) {
                text += (text.empty() ? "" : " ") + standin::print_text(value);
            }
        } catch (const Unmodelled&) {
            if (to == stderr) {
                return;
            }
            std::string::size_type at = 0;
            const auto quoted = standin::read_quoted(arguments, at);
            text = quoted ? *quoted : arguments;
        }
        if (to == nullptr) {
            to = stderr;  // gnuplot's print with no set print file
        }
        std::fputs(text.c_str(), to);
        std::fputc('\n', to);
        if (to == stderr) {
            std::fflush(stderr);
        }
    }

    standin::Names names() const {
        return standin::Names{[this](const std::string& name) { return lookup(name); }, &functions_};
    }

    std::optional<Value> lookup(const std::string& name) const {
        if (name == "GPVAL_PWD") {
            std::error_code ignored;
            return Value::of_text(std::filesystem::current_path(ignored).string());
        }
        if (name == "pi") {
            return Value::of_real(3.14159265358979323846);
        }
        const auto found = variables_.find(name);
        if (found == variables_.end()) {
            return std::nullopt;
        }
        return found->second;
    }

    void close_print() {
        if (print_file_ != nullptr) {
            std::fclose(print_file_);
            print_file_ = nullptr;
        }
    }

    VariableTable variables_;
    standin::UserFunctions functions_;
    std::vector<Source> sources_;  // the loaded files being run, innermost last
    std::FILE* print_file_ = nullptr;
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
    const long linger_ms = environment_number("KORVEL_STANDIN_LINGER_MS", 0);
    if (read_limit == 0) {
        wait_for_ever();
    }
    const char* log_path = std::getenv("KORVEL_STANDIN_LOG");
    std::FILE* log = log_path != nullptr ? std::fopen(log_path, "ab") : nullptr;
    Standin standin(read_variables(std::getenv("KORVEL_STANDIN_VARS")));
    long bytes_read = 0;
    const auto write_log = [log](const std::string& bytes) {
        if (log != nullptr && !bytes.empty()) {
            std::fwrite(bytes.data(), 1, bytes.size(), log);
            std::fflush(log);
        }
    };

    std::string line;
    std::string::size_type logged = 0;  // how much of line is in the log
    char chunk[4096];
    while (std::fgets(chunk, sizeof chunk, stdin) != nullptr) {
        const std::string piece(chunk);
        line += piece;
        // Logged as it arrives, so that a test can read the log while the
        // plot lives; only a line that may be a load waits for its end.
        if (!may_be_a_load(line)) {
            write_log(line.substr(logged));
            logged = line.size();
        }
        bytes_read += static_cast<long>(piece.size());
        if (read_limit > 0 && bytes_read >= read_limit) {
            wait_for_ever();
        }
        if (pause_ms > 0 && !piece.empty() && piece.back() == '\n') {
            std::this_thread::sleep_for(std::chrono::milliseconds(pause_ms));
        }
        if (line.empty() || line.back() != '\n') {
            continue;
        }
        std::string text = line.substr(0, line.size() - 1);
        if (!text.empty() && text.back() == '\r') {
            text.pop_back();
        }
        if (logged == 0) {
            // An inline-data file stands in the log in place of its load, so
            // that the log shows the command, its rows and the e in order.
            const auto path = loaded_file(text);
            const auto content = path && is_inline_data_file(*path) ? file_bytes(*path) : std::nullopt;
            write_log(content ? *content : line);
        }
        const bool go_on = standin.run_pipe_line(text);
        line.clear();
        logged = 0;
        if (!go_on) {
            break;
        }
    }
    if (log != nullptr) {
        std::fclose(log);
    }
    if (linger_ms > 0) {
        std::this_thread::sleep_for(std::chrono::milliseconds(linger_ms));
    }
    return 0;
}
