// B7, beside B1: korvel::Gnuplot's send_rows of 10^6 pairs from a
// std::vector<std::pair<double, double>>, against gnuplot-iostream's send1d
// of the same container, both into `cat > /dev/null`; and, for what the
// header's conversion costs, KORVEL::Plot's plot_Vectors of the same two
// columns. The rows are then captured from both drivers and compared.

#include <cstdio>
#include <fstream>
#include <iomanip>
#include <iterator>
#include <random>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <gnuplot-iostream.h>
#include <korvel/gnuplot.hpp>
#include <korvel/korvel.h>

#include "harness.h"
#include "tests/support/temp_folder.h"

using namespace korvel_bench;
using korvel_test::TempFolder;

namespace {

// Pairs whose magnitudes are all at least 0.001, where both drivers write
// "%f"'s six decimals: gnuplot-iostream has no rule for smaller ones.
std::vector<std::pair<double, double>> random_pairs(std::size_t rows) {
    std::mt19937_64 pick(7);
    std::uniform_real_distribution<double> magnitude(0.001, 1000.0);
    std::bernoulli_distribution negative(0.5);
    auto value = [&] { return negative(pick) ? -magnitude(pick) : magnitude(pick); };
    std::vector<std::pair<double, double>> pairs(rows);
    for (auto& p : pairs) {
        p = {value(), value()};
    }
    return pairs;
}

std::string read_all(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The last `rows` data lines before the final "e" of a capture, each without
// its trailing blanks (Korvel ends each value with one, as "%f " does).
std::vector<std::string> last_rows(const std::string& capture, std::size_t rows) {
    std::vector<std::string> lines;
    std::istringstream in(capture);
    for (std::string line; std::getline(in, line);) {
        while (!line.empty() && line.back() == ' ') line.pop_back();
        lines.push_back(line);
    }
    while (!lines.empty() && lines.back() != "e") lines.pop_back();
    if (lines.size() < rows + 1) return {};
    return std::vector<std::string>(lines.end() - 1 - static_cast<std::ptrdiff_t>(rows), lines.end() - 1);
}

// Whether both drivers write the same rows for pairs, through `cat > file`.
bool same_rows(const std::vector<std::pair<double, double>>& pairs, const TempFolder& dir) {
    const std::string mine = (dir.path() / "korvel.txt").string();
    const std::string theirs = (dir.path() / "iostream.txt").string();
    KORVEL::set_path_exe("cat > " + shell_quoted(mine));
    {
        korvel::Gnuplot gp;
        gp.send_rows(pairs);
    }  // waits for cat to finish
    {
        Gnuplot gp("cat > " + shell_quoted(theirs));
        gp << std::fixed << std::setprecision(6);
        gp.send1d(pairs);
    }
    const std::vector<std::string> a = last_rows(read_all(mine), pairs.size());
    return !a.empty() && a == last_rows(read_all(theirs), pairs.size());
}

}  // namespace

int main(int argc, char** argv) {
    const Options options = parse_options(argc, argv);
    const std::string sink = "cat > /dev/null";
    const std::size_t rows = options.quick ? 1000 : 1000000;
    const std::vector<std::pair<double, double>> pairs = random_pairs(rows);
    std::vector<double> xs, ys;
    for (const auto& p : pairs) {
        xs.push_back(p.first);
        ys.push_back(p.second);
    }
    const std::vector<double> none;

    KORVEL::set_path_exe(sink);
    korvel::Gnuplot header;
    KORVEL::Plot plot;
    Gnuplot gp(sink);
    gp << std::fixed << std::setprecision(6);

    print_header("B7 korvel::Gnuplot: send_rows of pairs into cat > /dev/null (target: ≥ 10× gnuplot-iostream)",
                 {"rows", "vs gnuplot-iostream send1d", "vs KORVEL::Plot plot_Vectors", "same rows", "target"});
    const std::vector<Case> cases = {
        {"korvel::Gnuplot", [&] { header.send_rows(pairs); }},
        {"plot_Vectors", [&] { plot.plot_Vectors(nullptr, xs, ys, none, none, none, none); }},
        {"gnuplot-iostream", [&] { gp.send1d(pairs); }},
    };
    const std::vector<double> t = median_seconds(cases, options);
    TempFolder dir("-bench");
    const bool same = same_rows(pairs, dir);
    KORVEL::set_path_exe(sink);
    const double speedup = t[2] / t[0];
    print_row({options.quick ? "10^3" : "10^6", times(speedup) + " faster", times(t[0] / t[1]) + " the time",
               same ? "yes" : "NO", verdict(speedup >= 10.0 && same)});
    return 0;
}
