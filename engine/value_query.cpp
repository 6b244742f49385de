#include "engine/value_query.h"

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "engine/gnuplot_process.h"
#include "engine/korvel.h"
#include "engine/paths.h"
#include "engine/pipe_output.h"
#include "engine/text_routines.h"
#include "platform/private_file.h"
#include "platform/sleep.h"

namespace KORVEL {

namespace {

constexpr int answer_wait_milliseconds = 1000;

// Leaves the single line "0000" in the exchange file, a regular file of the
// user's own; false when that cannot be done.
bool reset_exchange_file(const std::string& path) {
    std::FILE* file = platform::private_file_create(path);
    if (file == nullptr) {
        return false;
    }
    std::fputs(no_value_text, file);
    std::fputc('\n', file);
    const bool written = !std::ferror(file);
    return std::fclose(file) == 0 && written;
}

// One line per name; entries stay empty where the file has no line.
std::vector<std::string> read_exchange_file(const std::string& path, std::size_t count) {
    std::vector<std::string> answers(count);
    std::ifstream in(path);
    for (std::size_t i = 0; i < count && in && std::getline(in, answers[i]); ++i) {
    }
    return answers;
}

}  // namespace

std::vector<std::string> value_query_lines(const std::string& exchange_path, const std::vector<const char*>& names,
                                           const char* format) {
    std::vector<std::string> lines;
    if (names.empty()) {
        return lines;
    }
    const std::string conversion = escape_double_quoted("%" + text_or_empty(format));
    lines.push_back("set print \"" + escape_double_quoted(exchange_path) + "\"");
    lines.push_back("reset errors");
    for (const char* name : names) {
        const std::string quoted = "\"" + escape_double_quoted(text_or_empty(name)) + "\"";
        lines.push_back("if (exists(" + quoted + ")) { print sprintf(\"" + conversion + "\", value(" + quoted +
                        ")) } else { print \"" + no_value_text + "\" }");
        // sprintf of a text with a number conversion (or the reverse) is an
        // error that prints nothing; this line prints the marker instead.
        lines.push_back(std::string("if (GPVAL_ERRNO != 0) { print \"") + no_value_text + "\"; reset errors }");
    }
    lines.push_back("set print");
    return lines;
}

std::vector<std::string> Plot::get_value_string(const std::vector<const char*>& names, const char* format) {
    // An ended gnuplot answers nothing: no reason to wait for it.
    if (!process || process->has_ended()) {
        return std::vector<std::string>(names.size(), no_value_text);
    }
    const std::string exchange_path = exchange_file_path();
    // Where the file could not be reset, its answers are never read: they
    // would be an older query's, or come through whatever stands there. And
    // gnuplot is not asked if anything stands there at all, since it would
    // write through a planted link; where nothing is, it cannot write either.
    const bool reset = reset_exchange_file(exchange_path);
    std::error_code unknown;
    if (reset || std::filesystem::symlink_status(exchange_path, unknown).type() == std::filesystem::file_type::not_found) {
        for (const std::string& line : value_query_lines(exchange_path, names, format)) {
            send_line(process.get(), line);
        }
    }
    platform::sleep_milliseconds(answer_wait_milliseconds);
    return reset ? read_exchange_file(exchange_path, names.size()) : std::vector<std::string>(names.size());
}

std::string Plot::get_value_string(const char* name, const char* format) {
    return get_value_string(std::vector<const char*>{name}, format).front();
}

std::vector<double> Plot::get_value_double(const std::vector<const char*>& names) {
    std::vector<double> numbers;
    numbers.reserve(names.size());
    for (std::string text : get_value_string(names, "f")) {
        trim_spaces(text);
        numbers.push_back(text == no_value_text ? no_value_number : text_to_double(text));
    }
    return numbers;
}

double Plot::get_value_double(const char* name) {
    return get_value_double(std::vector<const char*>{name}).front();
}

}  // namespace KORVEL
