#include "engine/value_query.h"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>

#include "engine/gnuplot_process.h"
#include "engine/korvel.h"
#include "engine/pipe_output.h"
#include "engine/text_routines.h"
#include "engine/time_limits.h"
#include "platform/file_watch.h"
#include "platform/private_file.h"

namespace KORVEL {

namespace {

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

// The whole file as text (line ends as the platform's text mode reads them).
std::string read_exchange_file(const std::string& path) {
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string next_marker() {
    static unsigned long serial = 0;
    return query_marker_stem() + "-" + std::to_string(++serial) + ":";
}

}  // namespace

const std::string& query_marker_stem() {
    static const std::string stem = [] {
        std::random_device seed;
        std::mt19937_64 pick((static_cast<std::uint64_t>(seed()) << 32) ^ seed());
        // Short, since gnuplot reads every byte of it one at a time; random
        // enough that nothing gnuplot prints by chance starts with it.
        char text[16];
        std::snprintf(text, sizeof text, "k%08llx", static_cast<unsigned long long>(pick() & 0xffffffffULL));
        return std::string(text);
    }();
    return stem;
}

std::vector<std::string> value_query_lines(const std::string& exchange_path, const std::vector<const char*>& names,
                                           const char* format, const std::string& marker) {
    // gnuplot reads its input a byte at a time, so every byte of these
    // lines costs it: they are as short as they can be and still be safe.
    const std::string conversion = escape_double_quoted(marker + "%" + text_or_empty(format));
    const std::string undefined = "print \"" + marker + no_value_text + "\"";
    std::vector<std::string> lines;
    // The frame goes to gnuplot's error output: "set print" alone sends
    // print there, ending whatever set print the user had.
    lines.push_back("set print;print \"" + marker + "{\";set print \"" + escape_double_quoted(exchange_path) +
                    "\";reset errors");
    for (const char* name : names) {
        const std::string quoted = "\"" + escape_double_quoted(text_or_empty(name)) + "\"";
        lines.push_back("if(exists(" + quoted + ")){print sprintf(\"" + conversion + "\",value(" + quoted + "))}else{" +
                        undefined + "}");
        // sprintf of a text with a number conversion (or the reverse) is an
        // error that prints nothing and ends its line; this one prints the
        // undefined answer instead.
        lines.push_back("if(GPVAL_ERRNO){" + undefined + ";reset errors}");
    }
    lines.push_back("print \"" + marker + "!\";set print;print \"" + marker + "}\"");
    return lines;
}

std::optional<std::vector<std::string>> parse_answers(const std::string& text, std::size_t count,
                                                      const std::string& marker) {
    // Each answer is one print that begins with the marker; print ends it
    // with a line feed, which is the next separator's first character.
    const std::string separator = "\n" + marker;
    if (text.compare(0, marker.size(), marker) != 0) {
        return std::nullopt;
    }
    std::vector<std::string> answers;
    answers.reserve(count);
    std::size_t at = marker.size();
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t found = text.find(separator, at);
        if (found == std::string::npos) {
            return std::nullopt;
        }
        answers.push_back(text.substr(at, found - at));
        at = found + separator.size();
    }
    if (text.compare(at, std::string::npos, "!\n") != 0) {
        return std::nullopt;
    }
    return answers;
}

std::vector<std::string> ask_gnuplot(GnuplotProcess& process, const std::vector<const char*>& names,
                                     const char* format) {
    std::vector<std::string> missing(names.size(), no_value_text);
    // An ended gnuplot answers nothing, and without a private folder there
    // is no place for answers that nobody else could plant.
    if (process.has_ended() || process.folder().empty()) {
        return missing;
    }
    const std::string exchange_path = process.folder() + "ravelin_temp.txt";
    // Where the file could not be reset, gnuplot is not asked: something
    // stands there that gnuplot would write through (a planted link, a folder).
    if (!reset_exchange_file(exchange_path)) {
        return missing;
    }
    platform::FolderWatch& watch = process.folder_watch();
    watch.reset();
    const std::string marker = next_marker();
    // One write for all of them.
    std::string lines;
    for (const std::string& line : value_query_lines(exchange_path, names, format, marker)) {
        lines += line;
        lines += '\n';
    }
    lines.pop_back();
    send_line(&process, lines);
    if (process.last_send_stalled()) {
        return missing;  // the lines did not all get through; no answer can come
    }
    const auto deadline = std::chrono::steady_clock::now() +
                          std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                              std::chrono::duration<double>(time_limits().answer_seconds));
    for (;;) {
        if (std::optional<std::vector<std::string>> answers =
                parse_answers(read_exchange_file(exchange_path), names.size(), marker)) {
            return *answers;
        }
        if (process.has_ended() || std::chrono::steady_clock::now() >= deadline) {
            return missing;
        }
        // A gnuplot that ends while we wait is noticed within this slice.
        watch.wait(std::min(deadline, std::chrono::steady_clock::now() + std::chrono::milliseconds(50)));
    }
}

std::vector<std::string> Plot::get_value_string(const std::vector<const char*>& names, const char* format) {
    if (!process) {
        return std::vector<std::string>(names.size(), no_value_text);
    }
    return ask_gnuplot(*process, names, format);
}

std::string Plot::get_value_string(const char* name, const char* format) {
    return get_value_string(std::vector<const char*>{name}, format).front();
}

std::vector<double> Plot::get_value_double(const std::vector<const char*>& names) {
    std::vector<double> numbers;
    numbers.reserve(names.size());
    // 17 significant digits carry every double exactly.
    for (std::string text : get_value_string(names, ".17g")) {
        trim_spaces(text);
        numbers.push_back(text == no_value_text ? no_value_number : text_to_double(text));
    }
    return numbers;
}

double Plot::get_value_double(const char* name) {
    return get_value_double(std::vector<const char*>{name}).front();
}

}  // namespace KORVEL
