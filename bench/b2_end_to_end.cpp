// B2, end to end: a PlotVec of 10^6 rows and 2 columns into real gnuplot
// (plot '-' with dots on pngcairo), from the calls until gnuplot has drawn
// and closed the picture, and Korvel's own share of that time.
//
// Completion: after the data, gnuplot is told to close the picture and then
// to print a word into a named pipe. gnuplot carries out its commands in
// order, so the word arrives only when the drawing is finished and written;
// the benchmark blocks reading the pipe until gnuplot closes it.
//
// Korvel's share is the CPU time of the calling thread inside the add-in's
// entry points (argument conversion, plot_Vectors, the writes into the pipe)
// over the whole time. The entry points are called as Excel calls them, so
// the emulator's own conversion of two million cells is not counted; time the
// thread spends blocked while gnuplot drains the pipe is not Korvel's work.

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

#include <korvel/korvel.h>

#include "book.h"
#include "excel_values.h"
#include "harness.h"

using namespace korvel_bench;

namespace {

class Session {
public:
    Session(Workbook& book, const TempFolder& dir)
        : command_(reinterpret_cast<Entry2>(book.host().symbol("xlPlotCommand"))),
          vec_(reinterpret_cast<Entry8>(book.host().symbol("xlPlotVec"))),
          handle_(book.checked_call("PlotCreate")),
          fifo_((dir.path() / "drawn").string()) {
        if (::mkfifo(fifo_.c_str(), 0600) != 0) {
            throw std::runtime_error("cannot make the pipe " + fifo_);
        }
    }

    // One PlotCommand.
    void command(const std::string& line) {
        ExcelText handle(handle_), text(line);
        take(command_(&handle.oper, &text.oper));
    }

    // One PlotVec of inline data.
    void vectors(ExcelColumn& x, ExcelColumn& y) {
        ExcelText handle(handle_);
        xl::XLOPER12 none = excel_missing();
        take(vec_(&handle.oper, &none, &x.oper, &y.oper, &none, &none, &none, &none));
    }

    // Sends the commands that make gnuplot print into the named pipe once it
    // has carried out everything before them.
    void ask_for_signal() {
        command("set print '" + fifo_ + "'");
        command("print 'drawn'");
        command("set print");
    }

    // Blocks until gnuplot has printed and closed the named pipe.
    void wait_for_signal() {
        std::ifstream in(fifo_);
        const std::string word((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (word != "drawn\n") {
            throw std::runtime_error("gnuplot answered \"" + word + "\" through " + fifo_);
        }
    }

private:
    void take(const xl::XLOPER12* result) {
        const std::string next = text_of(result);
        if (next.rfind("Plot@", 0) != 0) {
            throw std::runtime_error("the add-in answered \"" + next + "\"");
        }
        handle_ = next;
    }

    Entry2 command_;
    Entry8 vec_;
    std::string handle_;
    std::string fifo_;
};

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    const Options options = parse_options(argc, argv);
    const std::size_t rows = options.quick ? 1000 : 1000000;
    const int rounds = options.quick ? 1 : 3;
    alarm(600);  // a gnuplot that never answers must not hang the run

    TempFolder dir("-bench");
    KORVEL::set_path_temp(dir.folder());
    Workbook book(benchmark_book());
    Session gnuplot(book, dir);

    std::vector<double> xs(rows), ys(rows);
    for (std::size_t i = 0; i < rows; ++i) {
        xs[i] = static_cast<double>(i) / static_cast<double>(rows);
        ys[i] = std::sin(40.0 * xs[i]) * std::exp(-xs[i]) + 0.001 * static_cast<double>(i % 97);
    }
    ExcelColumn x(xs), y(ys);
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
        gnuplot.vectors(x, y);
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
    const double s = median(share);
    print_header("B2 end to end: PlotVec of " + std::to_string(rows) +
                     " rows × 2 columns into gnuplot, plot '-' with dots on pngcairo (target: Korvel ≤ 10%)",
                 {"measure", "share of the whole time", "target"});
    print_row({"Korvel's CPU time (add-in + plot_Vectors + writes)", fixed(100 * s, 1) + "%",
               "≤ 10%: " + verdict(s <= 0.10)});
    print_row({"wall time until the PlotVec call returned (includes waiting for gnuplot to read)",
               fixed(100 * median(call_share), 1) + "%", "-"});
    print_row({"whole: calls until gnuplot closed the picture (" + fixed(median(total), 2) + " s here)", "100%", "-"});
    return 0;
}
