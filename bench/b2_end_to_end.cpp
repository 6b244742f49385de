// B2, end to end: a PlotVec of 10^6 rows and 2 columns into real gnuplot
// (plot '-' with dots on pngcairo), from the calls until gnuplot has drawn
// and closed the picture, and Korvel's own share of that time.
//
// Completion: after the data, gnuplot is told to close the picture and then
// to print a word into a named pipe (DrawnSignal).
//
// Korvel's share is the CPU time of the calling thread inside the calls
// (argument conversion, plot_Vectors, the private file, the writes into the
// pipe) over the whole time; time the thread spends blocked while gnuplot
// reads is not Korvel's work. The calls go through the host emulator: an
// inline block asks Excel for its calling cell, a callback the emulator
// answers only inside its own calls, and a call made beside the emulator
// would change the value its last call returned. So the share includes the
// emulator's conversion of the two million cells into Excel's values, which
// is Excel's work: it is an upper bound.

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include <korvel/korvel.h>

#include "book.h"
#include "drawn_signal.h"
#include "data_columns.h"
#include "harness.h"

using namespace korvel_bench;

namespace {

class Session {
public:
    Session(Workbook& book, const TempFolder& dir, const std::vector<double>& xs, const std::vector<double>& ys)
        : book_(book), handle_(book.checked_call("PlotCreate")), drawn_((dir.path() / "drawn").string()) {
        // Built once: the columns are what Excel would hold, not part of a call.
        vec_args_ = {text(handle_), xlhost::Value::missing(), xlhost::Value::number_column(xs),
                     xlhost::Value::number_column(ys)};
    }

    // One PlotCommand.
    void command(const std::string& line) { handle_ = book_.checked_call("PlotCommand", {text(handle_), text(line)}); }

    // One PlotVec of inline data.
    void vectors() {
        vec_args_[0] = text(handle_);
        handle_ = book_.checked_call("PlotVec", vec_args_);
    }

    // Sends the lines that make gnuplot signal once it has carried out
    // everything before them.
    void ask_for_signal() {
        for (const std::string& line : drawn_.lines()) {
            command(line);
        }
    }
    void wait_for_signal() const { drawn_.wait(); }

private:
    Workbook& book_;
    std::string handle_;
    DrawnSignal drawn_;
    std::vector<xlhost::Value> vec_args_;
};

}  // namespace

int main(int argc, char** argv) {
    const Options options = parse_options(argc, argv);
    const std::size_t rows = options.quick ? 1000 : 1000000;
    const int rounds = options.quick ? 1 : 3;
    alarm(600);  // a gnuplot that never answers must not hang the run

    TempFolder dir("-bench");
    KORVEL::set_path_temp(dir.folder());
    Workbook book(benchmark_book());

    const Wave wave = damped_wave(rows);
    const std::vector<double>& xs = wave.xs;
    const std::vector<double>& ys = wave.ys;
    Session gnuplot(book, dir, xs, ys);
    const std::string picture = (dir.path() / "dots.png").string();

    gnuplot.command("set terminal pngcairo size 800,600");
    gnuplot.ask_for_signal();
    gnuplot.wait_for_signal();  // gnuplot has started and is idle

    std::vector<double> share, call_share, total;
    for (int r = 0; r < rounds; ++r) {
        gnuplot.command("set output '" + picture + "'");
        const auto start = Clock::now();
        const double cpu_start = thread_cpu_seconds();
        gnuplot.command("plot '-' with dots");
        gnuplot.vectors();
        const double call_seconds = seconds_since(start);
        gnuplot.command("set output");  // closes the picture
        gnuplot.ask_for_signal();
        const double cpu = thread_cpu_seconds() - cpu_start;
        gnuplot.wait_for_signal();
        const double whole = seconds_since(start);

        share.push_back(cpu / whole);
        call_share.push_back(call_seconds / whole);
        total.push_back(whole);
    }
    if (std::filesystem::file_size(picture) < 1000) {
        std::fprintf(stderr, "gnuplot drew no picture into %s\n", picture.c_str());
        return 1;
    }
    const double s = median_of(share);
    print_header("B2 end to end: PlotVec of " + std::to_string(rows) +
                     " rows × 2 columns into gnuplot, plot '-' with dots on pngcairo (target: Korvel ≤ 10%)",
                 {"measure", "share of the whole time", "target"});
    print_row(
        {"Korvel's CPU time (add-in + plot_Vectors + private file + writes), with the emulator's conversion of the "
         "cells",
         fixed(100 * s, 1) + "%", "≤ 10%: " + verdict(s <= 0.10)});
    print_row({"wall time until the PlotVec call returned", fixed(100 * median_of(call_share), 1) + "%", "-"});
    print_row(
        {"whole: calls until gnuplot closed the picture (" + fixed(median_of(total), 2) + " s here)", "100%", "-"});
    return 0;
}
