#ifndef KORVEL_GNUPLOT_HPP
#define KORVEL_GNUPLOT_HPP

// korvel::Gnuplot: drive one gnuplot from C++17.
//
//     korvel::Gnuplot gp;
//     std::vector<double> x{1, 2, 3}, y{1, 4, 9};
//     gp << "plot '-' with lines";
//     gp.send(x, y);
//     std::optional<double> pi = gp.number("pi");
//
// Each Gnuplot starts its own gnuplot process ("gnuplot" on the PATH, or
// what KORVEL::set_path_exe in korvel.h names) and writes into its input.
// Nothing blocks but the calls that wait for gnuplot's answer (number,
// text, messages, check, folder, and every command in strict mode): they
// wait until gnuplot has run everything sent before, within the answer
// bound of KORVEL::set_time_limits (10 s). A write to a gnuplot that stops
// reading gives up after the write bound (30 s).
//
// Inline data: a command that reads '-' (plot '-', splot '-', fit '-' ...)
// is held by Korvel until all its blocks have come through send or
// send_rows, then handed to gnuplot whole. A block sent when no command
// waits for one draws the last inline plot again with the new data.
//
// Errors: every failure is thrown as korvel::Error, from this header's
// inline code only: the library's functions return status codes, so a
// program built with another compiler catches it too. A gnuplot that is
// not found or has ended throws nothing: writes go nowhere, queries find
// nothing, and end_reason() says why.

#include <array>
#include <cstddef>
#include <iterator>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "gnuplot_entry.h"

namespace korvel {

// What a call throws: Korvel's own errors read "#Err: ...", gnuplot's read
// "gnuplot: line N: ..." with its message.
struct Error : std::runtime_error {
    using std::runtime_error::runtime_error;
};

struct Options {
    bool keep = false;              // the plot window stays once the Gnuplot is gone (-persist)
    int width = 300, height = 200;  // the window's size, in pixels
    bool strict = false;            // check() after every command line and block: a round trip each
};

namespace detail {

inline std::string text_of(const korvel_gnuplot* session) {
    std::size_t size = 0;
    const char* text = korvel_gnuplot_text_of(session, &size);
    return std::string(text, size);
}

inline void throw_on(int status, const korvel_gnuplot* session) {
    if (status == korvel_gnuplot_ok) {
        return;
    }
    if (status == korvel_gnuplot_no_session) {
        throw Error("#Err: this Gnuplot has no session (moved from)");
    }
    throw Error(text_of(session));
}

template <class T, class = void>
struct has_size : std::false_type {};
template <class T>
struct has_size<T, std::void_t<decltype(std::size(std::declval<const T&>()))>> : std::true_type {};

template <class Range>
std::size_t size_of(const Range& range) {
    if constexpr (has_size<Range>::value) {
        return static_cast<std::size_t>(std::size(range));
    } else {
        return static_cast<std::size_t>(std::distance(std::begin(range), std::end(range)));
    }
}

inline void check_sizes(const std::size_t* sizes, std::size_t count, const char* what) {
    for (std::size_t i = 1; i < count; ++i) {
        if (sizes[i] != sizes[0]) {
            throw Error("#Err: " + std::string(what) + " " + std::to_string(i + 1) + " has " +
                        std::to_string(sizes[i]) + " values, " + what + " 1 has " + std::to_string(sizes[0]));
        }
    }
}

// The columns, one after the other, as doubles; throws when sizes differ.
template <class... Columns>
std::vector<double> column_major(std::size_t& rows, const Columns&... columns) {
    static_assert(sizeof...(Columns) >= 1 && sizeof...(Columns) <= 16, "a block has 1 to 16 columns");
    const std::size_t sizes[] = {size_of(columns)...};
    check_sizes(sizes, sizeof...(Columns), "column");
    rows = sizes[0];
    std::vector<double> values;
    values.reserve(rows * sizeof...(Columns));
    auto append = [&values](const auto& column) {
        for (const auto& value : column) {
            values.push_back(static_cast<double>(value));
        }
    };
    (append(columns), ...);
    return values;
}

// The rows' fields, column after column; a row is a pair, tuple or array.
template <class Rows>
std::vector<double> rows_column_major(const Rows& rows, std::size_t& count, std::size_t& width) {
    using Row = std::decay_t<decltype(*std::begin(rows))>;
    constexpr std::size_t fields = std::tuple_size<Row>::value;
    static_assert(fields >= 1 && fields <= 16, "a row has 1 to 16 fields");
    count = size_of(rows);
    width = fields;
    std::vector<double> values(count * fields);
    std::size_t r = 0;
    for (const auto& row : rows) {
        std::apply(
            [&](const auto&... field) {
                std::size_t c = 0;
                ((values[c++ * count + r] = static_cast<double>(field)), ...);
            },
            row);
        ++r;
    }
    return values;
}

}  // namespace detail

class Gnuplot {
public:
    // Starts gnuplot and sends Korvel's start-up lines. Throws only when
    // the session cannot be made (not when gnuplot is missing: see end_reason).
    Gnuplot() : Gnuplot(Options{}) {}
    explicit Gnuplot(const Options& options) : strict_(options.strict) {
        const int status = korvel_gnuplot_open(options.keep ? 1 : 0, options.width, options.height, &session_);
        if (status != korvel_gnuplot_ok) {
            const std::string error = session_ != nullptr ? detail::text_of(session_) : "#Err: out of memory";
            korvel_gnuplot_close(session_);
            session_ = nullptr;
            throw Error(error);
        }
    }
    // Sends what is still held and closes gnuplot's input; waits for
    // gnuplot to end within the close bound. Never throws: a destructor
    // that runs while another exception unwinds must not.
    ~Gnuplot() { korvel_gnuplot_close(session_); }
    Gnuplot(Gnuplot&& other) noexcept : session_(other.session_), strict_(other.strict_) { other.session_ = nullptr; }
    Gnuplot& operator=(Gnuplot&& other) noexcept {
        if (this != &other) {
            korvel_gnuplot_close(session_);
            session_ = other.session_;
            strict_ = other.strict_;
            other.session_ = nullptr;
        }
        return *this;
    }
    Gnuplot(const Gnuplot&) = delete;
    Gnuplot& operator=(const Gnuplot&) = delete;

    // Sends one command line (several when it holds '\n'). In strict mode
    // it then waits for gnuplot and throws gnuplot's error, if it made one.
    Gnuplot& operator<<(std::string_view command_line) {
        detail::throw_on(korvel_gnuplot_command(session_, command_line.data(), command_line.size()), session_);
        after_command();
        return *this;
    }

    // One inline block: row i holds element i of each column, written as
    // "%f " ("%e " below 0.001 in magnitude, "nan" for NaN), then "e".
    // Columns are 1 to 16 ranges of anything that converts to double, all
    // of one size; throws Error naming both sizes when they differ.
    template <class... Columns>
    Gnuplot& send(const Columns&... columns) {
        std::size_t rows = 0;
        const std::vector<double> values = detail::column_major(rows, columns...);
        detail::throw_on(korvel_gnuplot_block(session_, values.data(), sizeof...(Columns), rows), session_);
        after_command();
        return *this;
    }

    // One inline block from a range of rows: std::pair, std::tuple or
    // std::array of numbers, one row each.
    template <class Rows>
    Gnuplot& send_rows(const Rows& rows) {
        std::size_t count = 0, width = 0;
        const std::vector<double> values = detail::rows_column_major(rows, count, width);
        detail::throw_on(korvel_gnuplot_block(session_, values.data(), width, count), session_);
        after_command();
        return *this;
    }

    // The columns' rows, as send writes them, into the file name in
    // gnuplot's folder (created or emptied). Asks gnuplot for its folder
    // when it is not known. Throws when the file cannot be written.
    template <class... Columns>
    Gnuplot& send_file(std::string_view name, const Columns&... columns) {
        std::size_t rows = 0;
        const std::vector<double> values = detail::column_major(rows, columns...);
        detail::throw_on(
            korvel_gnuplot_file(session_, name.data(), name.size(), values.data(), sizeof...(Columns), rows), session_);
        return *this;
    }

    // The variable's value, exact to the last bit; nullopt when it is
    // undefined or not a number. Waits for gnuplot.
    std::optional<double> number(std::string_view name) {
        double value = 0;
        int found = 0;
        detail::throw_on(korvel_gnuplot_number(session_, name.data(), name.size(), &value, &found), session_);
        return found != 0 ? std::optional<double>(value) : std::nullopt;
    }

    // The variable's value as text (a number as "%.17g" writes it);
    // nullopt when it is undefined. Waits for gnuplot.
    std::optional<std::string> text(std::string_view name) {
        int found = 0;
        detail::throw_on(korvel_gnuplot_text(session_, name.data(), name.size(), &found), session_);
        return found != 0 ? std::optional<std::string>(detail::text_of(session_)) : std::nullopt;
    }

    // gnuplot's error output since the last call, as KORVEL::Plot::messages():
    // waits until gnuplot has run everything sent before.
    std::string messages() { return text_answer(korvel_gnuplot_messages(session_)); }

    // Throws Error with gnuplot's message when gnuplot reported an error
    // (a "line N:" message that is no warning) since the last check. Waits
    // for gnuplot. What it reads stays for messages().
    void check() { detail::throw_on(korvel_gnuplot_check(session_), session_); }

    // Empty while gnuplot runs; otherwise why it does not ("gnuplot not
    // found on PATH", "exit status N; <its last message>"). Never blocks.
    std::string end_reason() { return text_answer(korvel_gnuplot_end_reason(session_)); }

    // gnuplot's working folder, with a trailing separator; cached until a
    // command may have changed it. Throws when gnuplot cannot tell it.
    std::string folder() { return text_answer(korvel_gnuplot_folder(session_)); }

private:
    std::string text_answer(int status) {
        detail::throw_on(status, session_);
        return detail::text_of(session_);
    }
    void after_command() {
        if (strict_) {
            check();
        }
    }

    korvel_gnuplot* session_ = nullptr;
    bool strict_ = false;
};

}  // namespace korvel

#endif
