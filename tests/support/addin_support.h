#ifndef KORVEL_TESTS_ADDIN_SUPPORT_H
#define KORVEL_TESTS_ADDIN_SUPPORT_H

// Helpers for the tests that run Korvel's built library as an Excel add-in in
// the host emulator. The test executables also link the library, so the
// emulator's load finds the same loaded copy and KORVEL::set_path_exe /
// set_path_temp (through engine_support.h) act on the add-in's plots.

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "host/host.h"
#include "tests/support/engine_support.h"

namespace korvel_test {

using xlhost::Caller;
using xlhost::Mode;
using xlhost::Value;

// The emulator's default sheet: 305419896 in decimal, so its keys end in _896.
constexpr std::uintptr_t sheet_896 = 0x12345678;

inline Value t(const std::string& text) { return Value::text(text); }
inline Value n(double number) { return Value::number(number); }
inline Value b(bool flag) { return Value::boolean(flag); }
inline Value omitted() { return Value::missing(); }
inline Value empty_cell() { return Value::nil(); }

// The cell named like "C5" or "AB12" on the given sheet.
inline Caller cell_at(const std::string& a1, std::uintptr_t sheet = sheet_896) {
    int column = 0;
    std::size_t i = 0;
    for (; i < a1.size() && a1[i] >= 'A' && a1[i] <= 'Z'; ++i) column = column * 26 + (a1[i] - 'A' + 1);
    return Caller::cell(sheet, std::stoi(a1.substr(i)) - 1, column - 1);
}

// What a cell shows, as text: the text itself, or the value's short form in
// angle brackets (<#VALUE!>, <null>, <1.5>) for anything that is not a text.
inline std::string shown(const Value& value) {
    if (value.null_result) return "<null>";
    if (value.kind == Value::Kind::text) return value.text_value;
    return "<" + value.describe() + ">";
}

// Korvel's built library, opened in the emulator under one interface, with a
// temp folder of its own and, on request, the recording stand-in as gnuplot.
class Workbook {
public:
    explicit Workbook(Mode mode = Mode::excel12, bool with_standin = false, const std::string& name_part = "")
        : temp_(name_part), host_(KORVEL_LIBRARY_PATH, mode) {
        if (with_standin) standin_ = std::make_unique<Standin>(temp_);
        opened_ = host_.auto_open();
    }
    ~Workbook() {
        standin_.reset();
    }
    Workbook(const Workbook&) = delete;
    Workbook& operator=(const Workbook&) = delete;

    xlhost::Host& host() { return host_; }
    int opened() const { return opened_; }
    const PrivateTempFolder& temp() const { return temp_; }
    std::string log() const { return standin_ ? standin_->log() : std::string(); }

    // Calls from the given cell (or VBA) from now on.
    void from(const Caller& caller) { host_.set_caller(caller); }
    void from(const std::string& a1) { host_.set_caller(cell_at(a1)); }

    // What the cell shows after calling the function with these arguments.
    std::string call(const std::string& function, const std::vector<Value>& args = {}) {
        return shown(host_.call(function, args));
    }

private:
    PrivateTempFolder temp_;
    xlhost::Host host_;
    std::unique_ptr<Standin> standin_;
    int opened_ = 0;
};

// The text as a gnuplot single-quoted string: each quote doubled.
inline std::string single_quoted(const std::string& text) {
    std::string quoted = "'";
    for (char c : text) quoted += c == '\'' ? std::string("''") : std::string(1, c);
    return quoted + "'";
}

// Has the plot behind `handle` print each expression into a file through
// PlotCommand, and returns the printed lines. `handle` becomes the newest
// handle (each command raises the version).
inline std::vector<std::string> gnuplot_prints(Workbook& book, std::string& handle,
                                               const std::vector<std::string>& expressions) {
    static int serial = 0;
    const fs::path file = book.temp().path() / ("printed-" + std::to_string(++serial) + ".txt");
    auto send = [&](const std::string& command) {
        handle = book.call("PlotCommand", {t(handle), t(command)});
    };
    send("set print " + single_quoted(file.string()));
    for (const std::string& e : expressions) send("print " + e);
    send("set print");
    return wait_for_lines(file, expressions.size());
}

}  // namespace korvel_test

#endif
