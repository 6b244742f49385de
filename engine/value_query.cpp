#include "engine/value_query.h"

#include <chrono>
#include <cstdio>
#include <random>

#include "engine/gnuplot_process.h"
#include "engine/korvel.h"
#include "engine/pipe_output.h"
#include "engine/text_or_empty.h"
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
// Read often while gnuplot answers, so kept to the C library's plain calls.
std::string read_exchange_file(const std::string& path) {
    std::string text;
    if (std::FILE* file = std::fopen(path.c_str(), "r")) {
        char buffer[4096];
        for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, file)) > 0;) {
            text.append(buffer, got);
        }
        std::fclose(file);
    }
    return text;
}

// The answer's format with its index written in place of "%d".
std::string with_index(const std::string& format, std::size_t index) {
    std::string text = format;
    text.replace(text.find("%d"), 2, std::to_string(index));
    return text;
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
    // gnuplot reads its input a byte at a time, so every byte of these lines
    // costs it: the per-name work is one function, defined once per query,
    // and each name costs one short line. A value that sprintf cannot take
    // ends only its own line, and its answer is then simply missing.
    const std::string answer = escape_double_quoted(marker + "%d:%" + text_or_empty(format));
    std::vector<std::string> lines;
    const std::string print_to = "set print \"" + escape_double_quoted(exchange_path) + "\";";
    if (names.size() == 1) {
        // One name: the expression itself is shorter than a function for it.
        const std::string quoted = "\"" + escape_double_quoted(text_or_empty(names[0])) + "\"";
        lines.push_back(print_to + "print exists(" + quoted + ")?sprintf(\"" + with_index(answer, 1) + "\",value(" +
                        quoted + ")):\"" + marker + "1:" + no_value_text + "\"");
    } else {
        lines.push_back(print_to + "_korvel(n,i)=exists(n)?sprintf(\"" + answer + "\",i,value(n)):sprintf(\"" + marker +
                        "%d:" + no_value_text + "\",i)");
        for (std::size_t i = 0; i < names.size(); ++i) {
            lines.push_back("print _korvel(\"" + escape_double_quoted(text_or_empty(names[i])) + "\"," +
                            std::to_string(i + 1) + ")");
        }
    }
    // The errors of this query's own lines are not left for the user's tests.
    lines.push_back("print \"" + marker + "!\";set print;reset errors");
    return lines;
}

std::optional<Answers> parse_answers(const std::string& text, std::size_t count, const std::string& marker) {
    // Complete once the end line is there; each answer before it is one
    // print that begins with the marker and its 1-based index.
    const std::string end = marker + "!\n";
    std::string body;
    if (text == end) {
        body.clear();
    } else if (text.size() > end.size() &&
               text.compare(text.size() - end.size() - 1, std::string::npos, "\n" + end) == 0) {
        body = text.substr(0, text.size() - end.size());
    } else {
        return std::nullopt;
    }
    Answers answers{std::vector<std::string>(count, no_value_text), count};
    std::size_t at = 0;
    while (at < body.size()) {
        if (body.compare(at, marker.size(), marker) != 0) {
            return std::nullopt;  // not a file of this query's
        }
        std::size_t digits = at + marker.size();
        std::size_t index = 0;
        while (digits < body.size() && body[digits] >= '0' && body[digits] <= '9') {
            index = index * 10 + static_cast<std::size_t>(body[digits++] - '0');
        }
        if (digits >= body.size() || body[digits] != ':') {
            return std::nullopt;
        }
        const std::size_t from = digits + 1;
        const std::size_t next = body.find("\n" + marker, from);
        const std::size_t to = next == std::string::npos ? body.size() - 1 : next;
        if (index >= 1 && index <= count) {
            answers.texts[index - 1] = body.substr(from, to - from);
            --answers.unformatted;
        }
        at = next == std::string::npos ? body.size() : next + 1;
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
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                               std::chrono::duration<double>(time_limits().answer_seconds));
    // gnuplot usually answers within a millisecond, sooner than a sleeping
    // waiter would be woken again: look at the file without sleeping for
    // that long, then sleep on the folder watch until the file is written.
    const auto spin_until = std::chrono::steady_clock::now() + std::chrono::microseconds(1500);
    unsigned looks = 0;
    for (;;) {
        if (std::optional<Answers> answers = parse_answers(read_exchange_file(exchange_path), names.size(), marker)) {
            // Each answer gnuplot could not format cost a complaint on its
            // error output, the last ones there: they are Korvel's, not the user's.
            process.error_output().drop_last_messages(answers->unformatted);
            return answers->texts;
        }
        const auto now = std::chrono::steady_clock::now();
        const bool spinning = now < spin_until;
        // While spinning, an ended gnuplot is looked for now and then only.
        if ((!spinning || ++looks % 64 == 0) && process.has_ended()) {
            return missing;
        }
        if (now >= deadline) {
            return missing;
        }
        if (!spinning) {
            // A gnuplot that ends while we wait is noticed within this slice.
            watch.wait(std::min(deadline, now + std::chrono::milliseconds(50)));
        }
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

double Plot::get_value_double(const char* name) { return get_value_double(std::vector<const char*>{name}).front(); }

}  // namespace KORVEL
