#ifndef KORVEL_TESTS_ADDIN_SUPPORT_H
#define KORVEL_TESTS_ADDIN_SUPPORT_H

// Helpers for the tests that run Korvel's built library as an Excel add-in in
// the host emulator. The test executables also link the library, so the
// emulator's load finds the same loaded copy and KORVEL::set_path_exe /
// set_path_temp (through engine_support.h) act on the add-in's plots too.

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/engine_support.h"
#include "tests/support/workbook.h"

namespace korvel_test {

inline Value t(const std::string& text) { return Value::text(text); }
inline Value n(double number) { return Value::number(number); }
inline Value b(bool flag) { return Value::boolean(flag); }
inline Value omitted() { return Value::missing(); }
inline Value empty_cell() { return Value::nil(); }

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
    auto send = [&](const std::string& command) { handle = book.call("PlotCommand", {t(handle), t(command)}); };
    send("set print " + single_quoted(file.string()));
    for (const std::string& e : expressions) send("print " + e);
    send("set print");
    return wait_for_lines(file, expressions.size());
}

}  // namespace korvel_test

#endif
