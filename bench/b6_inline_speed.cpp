// B6, inline data at file speed: 10^6 rows of 2 columns drawn with dots on
// pngcairo by real gnuplot, end to end (from the calls until gnuplot has
// closed the picture), three ways side by side in one run:
//   (a) PlotCommand "plot '-' with dots", then an inline PlotVec: Korvel
//       holds the command until its block has come and hands both to gnuplot
//       through `load` of a private file;
//   (b) a PlotVec into a data file, then PlotCommand "plot 'file' with dots";
//   (c) the classic path: a linking program that asked for the pipe, so that
//       nothing is held and the rows go down the pipe, which gnuplot reads a
//       byte per read call.
// (a) and (b) go through the worksheet functions in the host emulator and
// share one gnuplot; (c) has a gnuplot of its own. The rounds alternate the
// cases, and (c), which takes about ten times as long, runs in the first
// rounds only.

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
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

// A plot driven through the worksheet functions, as a workbook drives it.
class SheetPlot {
public:
    SheetPlot(Workbook& book, const std::vector<double>& xs, const std::vector<double>& ys)
        : book_(book), handle_(book.checked_call("PlotCreate")) {
        // Built once: the columns are what Excel would hold, not part of a call.
        vec_args_ = {text(handle_), xlhost::Value::missing(), xlhost::Value::number_column(xs),
                     xlhost::Value::number_column(ys)};
    }

    void command(const std::string& line) { handle_ = book_.checked_call("PlotCommand", {text(handle_), text(line)}); }

    // The two columns as inline data (empty file) or into the file.
    void vectors(const std::string& file) {
        vec_args_[0] = text(handle_);
        vec_args_[1] = file.empty() ? xlhost::Value::missing() : text(file);
        handle_ = book_.checked_call("PlotVec", vec_args_);
    }

private:
    Workbook& book_;
    std::string handle_;
    std::vector<xlhost::Value> vec_args_;
};

struct Sample {
    double whole = 0;  // seconds until gnuplot closed the picture
    double cpu = 0;    // CPU seconds of the calling thread in the calls
};

// Times one case: its calls, then the signal, until gnuplot has answered.
template <class Calls, class Command>
Sample timed(const Calls& calls, const Command& command, const DrawnSignal& drawn) {
    const auto start = Clock::now();
    const double cpu_start = thread_cpu_seconds();
    calls();
    command("set output");  // closes the picture
    for (const std::string& line : drawn.lines()) {
        command(line);
    }
    Sample s;
    s.cpu = thread_cpu_seconds() - cpu_start;
    drawn.wait();
    s.whole = seconds_since(start);
    return s;
}

std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

}  // namespace

int main(int argc, char** argv) {
    const Options options = parse_options(argc, argv);
    const std::size_t rows = options.quick ? 1000 : 1000000;
    const int rounds = options.quick ? 1 : 7;
    const int classic_rounds = options.quick ? 1 : 3;
    alarm(900);  // a gnuplot that never answers must not hang the run

    TempFolder dir("-bench");
    KORVEL::set_path_temp(dir.folder());
    Workbook book(benchmark_book());

    const Wave wave = damped_wave(rows);
    const std::vector<double>& xs = wave.xs;
    const std::vector<double>& ys = wave.ys;
    const std::vector<double> none;
    auto picture = [&](const char* name) { return (dir.path() / name).string(); };

    SheetPlot sheet(book, xs, ys);
    const DrawnSignal sheet_drawn((dir.path() / "sheet-drawn").string());
    auto sheet_command = [&](const std::string& line) { sheet.command(line); };
    KORVEL::Plot classic(false, 800, 600);
    if (classic.get_FILE() == nullptr) {
        std::fprintf(stderr, "gnuplot did not start\n");
        return 1;
    }
    const DrawnSignal classic_drawn((dir.path() / "classic-drawn").string());
    auto classic_command = [&](const std::string& line) { classic.command(line.c_str()); };

    // Both gnuplots work in the benchmark's folder, where (b)'s data file goes.
    auto set_up = [&](const auto& command, const DrawnSignal& drawn) {
        command("set terminal pngcairo size 800,600");
        command("cd '" + dir.path().string() + "'");
        for (const std::string& line : drawn.lines()) {
            command(line);
        }
        drawn.wait();  // gnuplot has started and is idle
    };
    set_up(sheet_command, sheet_drawn);
    set_up(classic_command, classic_drawn);

    auto held = [&] {
        return timed(
            [&] {
                sheet.command("set output '" + picture("held.png") + "'");
                sheet.command("plot '-' with dots");
                sheet.vectors("");
            },
            sheet_command, sheet_drawn);
    };
    auto file = [&] {
        return timed(
            [&] {
                sheet.command("set output '" + picture("file.png") + "'");
                sheet.vectors("rows.dat");
                sheet.command("plot 'rows.dat' with dots");
            },
            sheet_command, sheet_drawn);
    };
    auto down_the_pipe = [&] {
        return timed(
            [&] {
                classic.command(("set output '" + picture("pipe.png") + "'").c_str());
                classic.command("plot '-' with dots");
                classic.plot_Vectors("", xs, ys, none, none, none, none);
            },
            classic_command, classic_drawn);
    };

    const std::vector<std::function<Sample()>> cases = {held, file, down_the_pipe};
    std::vector<std::vector<Sample>> samples(cases.size());
    for (int r = 0; r < rounds; ++r) {
        for (std::size_t k = 0; k < cases.size(); ++k) {
            const std::size_t i = (k + static_cast<std::size_t>(r)) % cases.size();
            if (i == 2 && r >= classic_rounds) continue;
            samples[i].push_back(cases[i]());
        }
    }

    for (const char* name : {"held.png", "file.png", "pipe.png"}) {
        if (!std::filesystem::exists(picture(name)) || std::filesystem::file_size(picture(name)) < 1000) {
            std::fprintf(stderr, "gnuplot drew no picture into %s\n", picture(name).c_str());
            return 1;
        }
    }
    // The loaded file must draw what the same lines down the pipe draw.
    const bool same_picture = read_file(picture("held.png")) == read_file(picture("pipe.png"));

    std::vector<double> whole(cases.size()), cpu(cases.size());
    for (std::size_t i = 0; i < cases.size(); ++i) {
        std::vector<double> w, c;
        for (const Sample& s : samples[i]) {
            w.push_back(s.whole);
            c.push_back(s.cpu);
        }
        whole[i] = median_of(w);
        cpu[i] = median_of(c);
    }
    const double ratio = whole[0] / whole[1];
    print_header("B6 inline data at file speed: " + std::to_string(rows) +
                     " rows × 2 columns into gnuplot, with dots on pngcairo, end to end (target: (a) ≤ 1.3× (b))",
                 {"case", "whole time (median)", "time / (b)", "calling thread's CPU", "rounds", "target"});
    const std::vector<std::string> names = {
        "(a) PlotCommand plot '-', then an inline PlotVec: held, loaded from a private file",
        "(b) PlotVec into a data file, then PlotCommand plot 'file'",
        "(c) classic (the pipe asked for): the same rows down the pipe",
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        print_row({names[i], fixed(whole[i], 2) + " s", times(whole[i] / whole[1]), fixed(cpu[i], 3) + " s",
                   std::to_string(samples[i].size()), i == 0 ? "≤ 1.3×: " + verdict(ratio <= 1.3) : std::string("-")});
    }
    print_row({"(a)'s picture is (c)'s, byte for byte", same_picture ? "yes" : "no", "", "", "",
               same_picture ? "-" : "WRONG PICTURE"});
    return same_picture ? 0 : 1;
}
