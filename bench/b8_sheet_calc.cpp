// B8, korvel-sheet's recalculation: how its costs grow with the book.
//   - the dependency analysis and the search for loops alone, on running sums
//     =SUM(A$1:An) beside numbers, and on running sums over formula cells
//     =SUM(B$1:Bn) beside =ROW(), where every range covers formula cells;
//   - reading a range cell by cell, as SUM does, in ns a cell;
//   - the whole program on running sums, beside LibreOffice headless
//     recalculating the same CSV (soffice --convert-to csv);
//   - t(20k) / t(5k) on a linear book, =C(n-1)+An filled down;
//   - a chain A1=A2 ... An=B1 into a loop B1 <-> B2 of 200,000 cells;
//   - memory: peak resident size minus the file's size, a cell, over a CSV of
//     10^6 numbers and one of 10^6 short formulas, as GNU time measures it.
// The program runs are timed from fork to exit, each book in rounds that
// alternate korvel-sheet and LibreOffice.

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "harness.h"
#include "tools/korvel-sheet/run/calc_order.h"
#include "tools/korvel-sheet/book/csv.h"
#include "tools/korvel-sheet/run/evaluator.h"

using namespace korvel_bench;
using namespace korvel_sheet;

namespace {

std::string running_sums(int rows) {
    std::string csv;
    for (int r = 1; r <= rows; ++r) csv += std::to_string(r % 97) + ",\"=SUM(A$1:A" + std::to_string(r) + ")\"\n";
    return csv;
}

std::string sums_over_formulas(int rows) {
    std::string csv;
    for (int r = 1; r <= rows; ++r) csv += "\"=SUM(B$1:B" + std::to_string(r) + ")\",=ROW()\n";
    return csv;
}

std::string linear_book(int rows) {
    std::string csv = "1,=A1\n";
    for (int r = 2; r <= rows; ++r)
        csv += std::to_string(r % 97) + ",,=C" + std::to_string(r - 1) + "+A" + std::to_string(r) + "\n";
    return csv;
}

std::string chain_into_loop(int length) {
    std::string csv;
    for (int row = 1; row <= length; ++row) {
        csv += row < length ? "=A" + std::to_string(row + 1) : std::string("=B1");
        csv += row == 1 ? ",=B2\n" : row == 2 ? ",=B1\n" : "\n";
    }
    return csv;
}

std::string numbers_book(long cells) {
    std::string csv;
    for (long k = 0; k < cells; ++k)
        csv += std::to_string(k % 1000) + "." + std::to_string(k % 7) + ((k + 1) % 100 ? "," : "\n");
    return csv;
}

std::string formulas_book(long cells) {
    std::string csv;
    for (long k = 0; k < cells; ++k) csv += std::string("=1+") + std::to_string(k % 10) + ((k + 1) % 100 ? "," : "\n");
    return csv;
}

std::string folder;

std::string write_book(const std::string& name, const std::string& text) {
    const std::string path = folder + "/" + name;
    std::ofstream(path, std::ios::binary) << text;
    return path;
}

struct ProgramRun {
    int exit_code = -1;
    double seconds = 0;
};

// Runs a shell command in a child and measures it from fork to exit.
ProgramRun run(const std::string& command) {
    const Clock::time_point start = Clock::now();
    const pid_t child = fork();
    if (child == 0) {
        execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    waitpid(child, &status, 0);
    ProgramRun r;
    r.seconds = seconds_since(start);
    r.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

std::string sheet_command(const std::string& book) {
    return shell_quoted(KORVEL_SHEET_PROGRAM) + " " + shell_quoted(book) + " >/dev/null 2>" + folder + "/err.txt";
}

std::string soffice_command(const std::string& book) {
    return "soffice -env:UserInstallation=file://" + folder + "/lo --headless --convert-to csv --outdir " + folder +
           "/lo-out " + shell_quoted(book) + " >/dev/null 2>&1";
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// The median seconds of each command, over rounds that alternate them.
std::vector<double> median_runs(const std::vector<std::string>& commands, int rounds) {
    std::vector<std::vector<double>> times(commands.size());
    for (int round = 0; round < rounds; ++round)
        for (size_t k = 0; k < commands.size(); ++k) times[k].push_back(run(commands[k]).seconds);
    std::vector<double> medians;
    for (auto& t : times) medians.push_back(median(t));
    return medians;
}

void analysis(const Options& options) {
    print_header("B8a: dependency analysis and loop search alone (target: <= 0.1 s at 20k rows)",
                 {"book", "rows", "formula cells", "seconds", "target"});
    const std::vector<int> sizes = options.quick ? std::vector<int>{500} : std::vector<int>{5000, 20000, 200000};
    for (int rows : sizes)
        for (int over_formulas = 0; over_formulas < 2; ++over_formulas) {
            const Workbook book(read_csv(over_formulas ? sums_over_formulas(rows) : running_sums(rows)));
            size_t ordered = 0;
            const std::vector<double> t =
                median_seconds({{"analysis", [&] { ordered = calc_order(book).order.size(); }}}, options);
            print_row({over_formulas ? "=SUM(B$1:Bn),=ROW()" : "n,=SUM(A$1:An)", std::to_string(rows),
                       std::to_string(ordered), fixed(t[0], 4), rows == 20000 ? verdict(t[0] <= 0.1) : ""});
        }
}

void range_reading(const Options& options) {
    print_header("B8b: reading a range as SUM does (target: <= 4 ns a cell)", {"cells", "in", "ns a cell", "target"});
    // A range that fits the caches shows the cost of the reading itself; one
    // of 10^6 cells adds the memory's.
    for (int rows : {10000, options.quick ? 20000 : 1000000}) {
        std::string csv;
        for (int r = 1; r <= rows; ++r) csv += std::to_string(r % 1000) + "\n";
        csv += "\"=SUM(A1:A" + std::to_string(rows) + ")\"\n";
        Workbook book(read_csv(csv));
        Evaluator evaluator(
            book, SheetFunctions{[](const std::string&) { return std::optional<std::string>(); }, {}, {}, {}});
        const std::vector<CellAddress> order = book.formula_cells();
        const std::vector<double> t = median_seconds({{"sum", [&] { evaluator.calculate(order); }}}, options);
        const double ns = t[0] / rows * 1e9;
        print_row({std::to_string(rows), rows <= 10000 ? "cache" : "memory", fixed(ns, 2), verdict(ns <= 4)});
    }
}

void whole_runs(const Options& options) {
    const int rounds = options.quick ? 1 : 3;
    print_header("B8c: the whole run, korvel-sheet beside LibreOffice headless (target: <= 1.5x at 20k)",
                 {"book", "rows", "korvel-sheet s", "LibreOffice s", "ratio", "target"});
    const std::vector<int> sizes = options.quick ? std::vector<int>{500} : std::vector<int>{5000, 10000, 20000};
    for (int rows : sizes) {
        const std::string book = write_book("sums" + std::to_string(rows) + ".csv", running_sums(rows));
        const std::vector<double> t = median_runs({sheet_command(book), soffice_command(book)}, rounds);
        print_row({"n,=SUM(A$1:An)", std::to_string(rows), fixed(t[0], 3), fixed(t[1], 3), times(t[0] / t[1]),
                   rows == 20000 ? verdict(t[0] <= 1.5 * t[1]) : ""});
    }
    for (int rows : {20000}) {
        if (options.quick) break;
        const std::string book = write_book("over" + std::to_string(rows) + ".csv", sums_over_formulas(rows));
        const std::vector<double> t = median_runs({sheet_command(book), soffice_command(book)}, rounds);
        print_row(
            {"=SUM(B$1:Bn),=ROW()", std::to_string(rows), fixed(t[0], 3), fixed(t[1], 3), times(t[0] / t[1]), ""});
    }

    print_header("B8d: growth on a linear book =C(n-1)+An (target: t(20k)/t(5k) <= 5)",
                 {"rows", "korvel-sheet s", "t / t(5k)", "target"});
    const int small = options.quick ? 500 : 5000, large = options.quick ? 2000 : 20000;
    const std::string a = write_book("linear-small.csv", linear_book(small));
    const std::string b = write_book("linear-large.csv", linear_book(large));
    const std::vector<double> t = median_runs({sheet_command(a), sheet_command(b)}, rounds);
    print_row({std::to_string(small), fixed(t[0], 3), "1", ""});
    print_row({std::to_string(large), fixed(t[1], 3), fixed(t[1] / t[0], 2), verdict(t[1] / t[0] <= 5)});

    print_header("B8e: a chain into a loop (target: 200k cells within 2 s, exit 2)",
                 {"cells", "seconds", "exit", "target"});
    const int length = options.quick ? 2000 : 200000;
    const std::string chain = write_book("chain.csv", chain_into_loop(length));
    std::vector<double> seconds;
    int exit_code = 0;
    for (int round = 0; round < rounds; ++round) {
        const ProgramRun r = run(sheet_command(chain));
        seconds.push_back(r.seconds);
        exit_code = r.exit_code;
    }
    const double s = median(seconds);
    print_row({std::to_string(length), fixed(s, 3), std::to_string(exit_code), verdict(s <= 2 && exit_code == 2)});
}

void memory(const Options& options) {
    print_header(
        "B8f: memory a cell, peak resident size minus the file's size (targets: 48 B a value, 200 B a formula"
        " plus its text)",
        {"book", "cells", "file MiB", "peak MiB", "bytes a cell", "target"});
    const long cells = options.quick ? 10000 : 1000000;
    struct Book {
        const char* name;
        std::string text;
        double target;
        double text_bytes;  // a formula's text, a cell, allowed on top
    };
    const std::string numbers = numbers_book(cells), formulas = formulas_book(cells);
    const Book books[] = {{"numbers", numbers, 48, 0},
                          {"formulas =1+k", formulas, 200, double(formulas.size()) / double(cells)}};
    for (const Book& b : books) {
        const std::string path = write_book(std::string("memory-") + b.name + ".csv", b.text);
        // GNU time measures from a small process of its own: a child forked
        // from this one would count this one's memory as its own until exec.
        const std::string rss_file = folder + "/rss.txt";
        run("/usr/bin/time -f %M -o " + rss_file + " " + sheet_command(path));
        std::ifstream rss(rss_file);
        long long peak_kib = 0;
        rss >> peak_kib;
        const long long peak = peak_kib * 1024;
        const double per_cell = double(peak - (long long)b.text.size()) / double(cells);
        print_row({b.name, std::to_string(cells), fixed(double(b.text.size()) / 1048576, 1),
                   fixed(double(peak) / 1048576, 1), fixed(per_cell, 1), verdict(per_cell <= b.target + b.text_bytes)});
    }
}

}  // namespace

int main(int argc, char** argv) {
    const Options options = parse_options(argc, argv);
    char tmpl[] = "/tmp/korvel-bench-sheet-XXXXXX";
    if (!mkdtemp(tmpl)) return 1;
    folder = tmpl;
    std::printf("# B8: korvel-sheet's recalculation, %ld cores\n", sysconf(_SC_NPROCESSORS_ONLN));
    analysis(options);
    range_reading(options);
    whole_runs(options);
    memory(options);
    std::system(("rm -rf " + shell_quoted(folder)).c_str());
    return 0;
}
