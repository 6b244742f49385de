// B4, the answers: a value query ends as soon as gnuplot has written every
// answer. Side by side in one run, against real gnuplot: the median and 90th
// percentile of a 1-, 10- and 100-name query, each against gnuplot's bare
// round trip through a file carrying the same names (the limit: what gnuplot
// itself needs), the first PlotCurrentDir, and a file PlotVec with an
// unknown folder. The sleeps that the library asks of the C library are
// counted (sleep_counter.cpp): nothing may sleep a fixed time.

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include <korvel/korvel.h>

#include "book.h"
#include "harness.h"
#include "sleep_counter.h"

using namespace korvel_bench;

namespace {

bool all_met = true;

struct Spread {
    double median = 0;
    double p90 = 0;
};

// Median and 90th percentile of `rounds` timed runs of operation.
Spread spread_of(int rounds, const std::function<void()>& operation) {
    std::vector<double> seconds;
    for (int i = 0; i < rounds; ++i) {
        const auto start = Clock::now();
        operation();
        seconds.push_back(seconds_since(start));
    }
    std::sort(seconds.begin(), seconds.end());
    return {seconds[seconds.size() / 2], seconds[std::min(seconds.size() - 1, seconds.size() * 9 / 10)]};
}

std::string ms(double seconds) { return fixed(seconds * 1000, 3) + " ms"; }

std::vector<std::string> variable_names(int count) {
    std::vector<std::string> names;
    for (int i = 1; i <= count; ++i) names.push_back("v" + std::to_string(i));
    return names;
}

std::string read_all(const std::string& path) {
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// gnuplot's own round trip: set print to a file, print each name, an end
// line, set print; the file is read until the end line is there.
void bare_round_trip(KORVEL::Plot& plot, const std::vector<std::string>& names, const std::string& file) {
    static int serial = 0;
    const std::string end = "end " + std::to_string(++serial);
    plot.command(("set print '" + file + "'").c_str());
    for (const std::string& n : names) plot.command(("print " + n).c_str());
    plot.command(("print '" + end + "'").c_str());
    plot.command("set print");
    while (read_all(file).find(end + "\n") == std::string::npos) {
    }
}

}  // namespace

int main(int argc, char** argv) {
    const Options options = parse_options(argc, argv);
    TempFolder dir("-bench");
    if (::chdir(dir.path().c_str()) != 0) return 1;
    KORVEL::set_path_temp(dir.folder());
    const int rounds = options.quick ? 5 : 200;

    print_header("B4 answers: a query ends when gnuplot has answered, near gnuplot's own round trip",
                 {"operation", "median", "90th percentile", "bare round trip (median)", "ratio", "sleeps", "verdict"});
    {
        KORVEL::Plot plot;
        const std::vector<std::string> hundred = variable_names(100);
        std::string define;
        for (std::size_t i = 0; i < hundred.size(); ++i)
            define += hundred[i] + " = " + std::to_string(i + 1) + " * 0.5; ";
        plot.command(define.c_str());
        plot.get_value_double("v1");  // gnuplot is up
        for (const int count : {1, 10, 100}) {
            const std::vector<std::string> names(hundred.begin(), hundred.begin() + count);
            std::vector<const char*> raw;
            for (const std::string& n : names) raw.push_back(n.c_str());
            bool right = true;
            const SleepCount before = sleeps_so_far();
            const Spread query = spread_of(rounds, [&] {
                const std::vector<double> values = plot.get_value_double(raw);
                for (std::size_t i = 0; i < values.size(); ++i) right = right && values[i] == (i + 1) * 0.5;
            });
            const long sleeps = sleeps_so_far().calls - before.calls;
            const Spread bare = spread_of(rounds, [&] { bare_round_trip(plot, names, dir.folder() + "bare.txt"); });
            const double ratio = query.median / bare.median;
            const bool met = right && sleeps == 0 && ratio <= 3.0 && (count > 1 || query.median <= 0.001);
            all_met = all_met && met;
            print_row({"get_value_double, " + std::to_string(count) + " name" + (count > 1 ? "s" : ""),
                       ms(query.median), ms(query.p90), ms(bare.median), times(ratio), std::to_string(sleeps),
                       verdict(met) + (right ? "" : ", wrong answer")});
        }
    }
    {
        Workbook book(benchmark_book());
        const xlhost::Value column = xlhost::Value::number_column({1, 2, 3});
        const int plots = options.quick ? 2 : 20;
        // Fresh plots whose gnuplot is up (PlotMessages makes one round trip
        // and leaves the folder unread), so the next call reads the folder.
        auto fresh_plots = [&](int row_offset) {
            std::vector<std::string> handles;
            for (int i = 0; i < plots; ++i) {
                book.host().set_caller(xlhost::Caller::cell(0x12345678, row_offset + i, 0));
                handles.push_back(book.checked_call("PlotCreate"));
                book.host().call("PlotMessages", {text(handles.back())});
            }
            return handles;
        };
        const SleepCount before = sleeps_so_far();
        std::vector<std::string> handles = fresh_plots(0);
        int next = 0;
        const Spread first_dir =
            spread_of(plots, [&] { book.checked_call("PlotCurrentDir", {text(handles[next++])}); });
        std::vector<std::string> more = fresh_plots(plots);
        next = 0;
        const Spread vec = spread_of(plots, [&] {
            std::string& h = more[next++];
            h = book.checked_call("PlotVec", {text(h), text("b4.dat"), column});
        });
        const long sleeps = sleeps_so_far().calls - before.calls;
        const bool met = sleeps == 0 && first_dir.median <= 0.003 && vec.median <= 0.003;
        all_met = all_met && met;
        print_row({"PlotCurrentDir, first call", ms(first_dir.median), ms(first_dir.p90), "", "",
                   std::to_string(sleeps), verdict(met)});
        print_row({"PlotVec into a file, folder unknown", ms(vec.median), ms(vec.p90), "", "", "", verdict(met)});
        for (const std::string& h : handles) book.checked_call("PlotRemove", {text(h)});
        for (const std::string& h : more) book.checked_call("PlotRemove", {text(h)});
        book.host().check();
    }
    print_row({"all of the above", "", "", "", "", "", verdict(all_met)});
    return 0;
}
