// B5, memory: the peak resident memory that a PlotVec of 6 columns of
// 1,048,576 rows adds, against the size of the numbers themselves. Each case
// runs in a process of its own: the peak is reset (/proc/self/clear_refs)
// just before the call, and VmHWM read just after it.
//
// The call goes through the host emulator, which first builds the Excel
// arguments (cells of XLOPER12) from its own values; their size is
// subtracted. It cannot go to the add-in's entry point beside the emulator:
// an inline block asks Excel for its calling cell, which the emulator answers
// only inside its own calls. A PlotCommand "plot '-'" comes first, as on a
// worksheet: the block completes it, and Korvel hands both to gnuplot through
// a private file.

#include <malloc.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include <korvel/korvel.h>

#include "book.h"
#include "excel_values.h"
#include "harness.h"

using namespace korvel_bench;

namespace {

constexpr int columns = 6;

// A field of /proc/self/status in bytes (the kernel gives kB).
long long status_bytes(const char* field) {
    std::ifstream in("/proc/self/status");
    for (std::string line; std::getline(in, line);) {
        if (line.rfind(field, 0) == 0) {
            return std::atoll(line.c_str() + std::strlen(field) + 1) * 1024;
        }
    }
    return -1;
}

// Makes VmHWM start again from the present resident size.
bool reset_peak() {
    std::ofstream out("/proc/self/clear_refs");
    out << "5";
    out.flush();
    return static_cast<bool>(out);
}

std::vector<double> numbers(std::size_t rows, unsigned seed) {
    std::mt19937_64 random(seed);
    std::uniform_real_distribution<double> value(-1000, 1000);
    std::vector<double> v(rows);
    for (double& x : v) {
        x = value(random);
    }
    return v;
}

// In the child: one PlotVec, then prints the growth of the peak in bytes.
int child(std::size_t rows) {
    // Every large block straight from the kernel and back at once, so that
    // memory freed while the arguments were built cannot be reused by the
    // call unseen, and the peak counts each of the call's blocks.
    mallopt(M_MMAP_THRESHOLD, 128 * 1024);
    mallopt(M_TRIM_THRESHOLD, 0);
    KORVEL::set_path_exe(shell_quoted(sibling_program("korvel-bench-sink")));
    Workbook book(benchmark_book());
    const std::string handle = book.checked_call("PlotCreate");
    const std::string waiting = book.checked_call("PlotCommand", {text(handle), text("plot '-' using 1:2 with dots")});
    std::vector<xlhost::Value> args = {text(waiting), xlhost::Value::missing()};
    for (int c = 0; c < columns; ++c) {
        args.push_back(xlhost::Value::number_column(numbers(rows, static_cast<unsigned>(c))));
    }
    const long long before = status_bytes("VmRSS:");
    if (!reset_peak()) {
        return 2;
    }
    const xlhost::Value result = book.host().call("PlotVec", args);
    const long long growth = status_bytes("VmHWM:") - before;
    const std::string answer = result.kind() == xlhost::Value::Kind::text ? result.text_value() : result.describe();
    if (answer.rfind("Plot@", 0) != 0) {
        std::fprintf(stderr, "PlotVec answered %s\n", answer.c_str());
        return 1;
    }
    std::printf("%lld\n", growth);
    return 0;
}

// Runs this program as a child for one case and returns its figure.
long long run_child(std::size_t rows) {
    const std::string command =
        shell_quoted(sibling_program("korvel_bench_memory")) + " --child=" + std::to_string(rows);
    std::FILE* out = ::popen(command.c_str(), "r");
    long long growth = -1;
    if (out == nullptr || std::fscanf(out, "%lld", &growth) != 1) {
        growth = -1;
    }
    if (out != nullptr && ::pclose(out) != 0) {
        growth = -1;
    }
    return growth;
}

std::string mib(double bytes) { return fixed(bytes / (1024.0 * 1024.0), 1) + " MiB"; }

}  // namespace

int main(int argc, char** argv) {
    if (argc == 2 && std::strncmp(argv[1], "--child=", 8) == 0) {
        return child(std::stoul(argv[1] + 8));
    }
    const Options options = parse_options(argc, argv);
    const std::size_t rows = options.quick ? 4096 : 1048576;
    const double numbers_bytes = static_cast<double>(columns * rows * sizeof(double));
    const double excel_bytes = static_cast<double>(columns * rows * sizeof(xl::XLOPER12));

    const long long through = run_child(rows);
    if (through < 0) {
        std::fprintf(stderr, "a memory case failed\n");
        return 1;
    }
    // Buffers and the allocator's rounding may add a little; a second copy
    // of the numbers would add a whole one.
    const double slack = 2.0 * 1024 * 1024;
    const double through_copies = (static_cast<double>(through) - excel_bytes) / numbers_bytes;
    print_header("B5 memory: PlotVec of 6 × " + std::to_string(rows) + " rows; the numbers are " + mib(numbers_bytes) +
                     ", Excel's arguments " + mib(excel_bytes) + " (target: ≤ 1 extra copy of the numbers)",
                 {"case", "peak growth", "extra copies of the numbers", "target"});
    print_row({"inline PlotVec completing a plot '-', through the emulator, less the Excel arguments it builds",
               mib(static_cast<double>(through)) + " − " + mib(excel_bytes), fixed(through_copies, 2),
               "≤ 1: " + verdict(static_cast<double>(through) - excel_bytes <= numbers_bytes + slack)});
    return 0;
}
