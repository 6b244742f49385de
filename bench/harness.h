#ifndef KORVEL_BENCH_HARNESS_H
#define KORVEL_BENCH_HARNESS_H

// Side-by-side timing for Korvel's benchmarks. The machines these run on are
// shared and noisy, so no figure is an absolute time: every case of a
// comparison is timed in the same rounds, interleaved, and the figures are
// ratios of the medians.

#include <chrono>
#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace korvel_bench {

using Clock = std::chrono::steady_clock;

// Seconds from start until now.
double seconds_since(Clock::time_point start);

// CPU seconds the calling thread has used so far (user and system).
double thread_cpu_seconds();

struct Options {
    bool quick = false;   // smoke run: tiny sizes, one round
    double budget = 2.0;  // seconds of timing per comparison
};

// Reads --quick and --budget=SECONDS; exits with a usage text on anything else.
Options parse_options(int argc, char** argv);

struct Case {
    std::string name;
    std::function<void()> run;
};

// Times every case in interleaved rounds (the order rotates each round) and
// returns the median seconds of one run of each case, in the order given.
// One warm-up run of each case decides how many runs make one sample (a
// sample lasts at least min_sample seconds) and how many rounds fit the budget.
std::vector<double> median_seconds(const std::vector<Case>& cases, const Options& options, double min_sample = 0.005);

// Text helpers for the result tables.
std::string fixed(double value, int decimals);
std::string times(double ratio);  // "7.3×"
std::string verdict(bool met);    // "met" / "MISSED"

// Prints the table header of a benchmark section.
void print_header(const std::string& title, const std::vector<std::string>& columns);
void print_row(const std::vector<std::string>& cells);

// The absolute path of a program built beside the running one.
std::string sibling_program(const std::string& name);

// text in single quotes for /bin/sh.
std::string shell_quoted(const std::string& text);

}  // namespace korvel_bench

#endif
