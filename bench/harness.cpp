/*
 * Times competing pieces of work against each other and prints result tables as Markdown on
 * standard output. The options read from the command line steer median_seconds, which warms up
 * each case, plans runs and rounds from those warm-up times, then reduces the collected samples to
 * medians. The remaining functions turn figures into cell text, print rows, and build paths and
 * shell words for starting other programs. Nothing is kept between calls.
 */
#include "harness.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <iostream>
#include <sstream>

namespace korvel_bench {

double seconds_since(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

double thread_cpu_seconds() {
    timespec t{};
    // The clock covers this thread alone, so work done by other threads or child processes does
    // not show in it.
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

Options parse_options(int argc, char** argv) {
    Options options;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--quick") == 0) {
            options.quick = true;
        } else if (std::strncmp(argv[i], "--budget=", 9) == 0) {
            options.budget = std::atof(argv[i] + 9);
        } else {
            std::fprintf(stderr, "usage: %s [--quick] [--budget=SECONDS]\n", argv[0]);
            std::exit(2);
        }
    }
    return options;
}

namespace {

// Taken by value because sorting reorders it; it must not be empty. An even count averages the
// middle two: 1, 2, 4, 9 gives 3.
double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// Runs a case `repeat` times and returns the seconds of one run.
double sample(const Case& c, int repeat) {
    const auto start = Clock::now();
    for (int i = 0; i < repeat; ++i) {
        c.run();
    }
    return seconds_since(start) / repeat;
}

}  // namespace

std::vector<double> median_seconds(const std::vector<Case>& cases, const Options& options, double min_sample) {
    std::vector<double> warm(cases.size());
    for (std::size_t i = 0; i < cases.size(); ++i) {
        warm[i] = sample(cases[i], 1);
    }
    std::vector<int> repeat(cases.size(), 1);
    double round_seconds = 0;
    for (std::size_t i = 0; i < cases.size(); ++i) {
        if (!options.quick && warm[i] < min_sample) {
            // Rounded up so a sample reaches min_sample: a 0.0012 s run against 0.005 s gives 5
            // runs. The 1e-9 floor avoids dividing by zero.
            repeat[i] = static_cast<int>(std::ceil(min_sample / std::max(warm[i], 1e-9)));
        }
        round_seconds += warm[i] * repeat[i];
    }
    int rounds = 1;
    // With a budget of 2 s and rounds of 0.3 s, 6.67 is cut to 6 and made 7. Both limits are odd,
    // so the result stays within 5 to 41.
    if (!options.quick) {
        // An odd count keeps the median a measured value.
        rounds = static_cast<int>(std::clamp(options.budget / std::max(round_seconds, 1e-9), 5.0, 41.0)) | 1;
    }
    std::vector<std::vector<double>> samples(cases.size());
    for (int r = 0; r < rounds; ++r) {
        for (std::size_t k = 0; k < cases.size(); ++k) {
            // With three cases, round 1 runs them as 1, 2, 0, so no case keeps the same
            // neighbours' place in line.
            const std::size_t i = (k + static_cast<std::size_t>(r)) % cases.size();
            samples[i].push_back(sample(cases[i], repeat[i]));
        }
    }
    std::vector<double> medians;
    for (const auto& s : samples) {
        medians.push_back(median(s));
    }
    return medians;
}

std::string fixed(double value, int decimals) {
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    return text;
}

std::string times(double ratio) { return fixed(ratio, ratio < 10 ? 2 : 1) + "×"; }

std::string verdict(bool met) { return met ? "met" : "MISSED"; }

void print_header(const std::string& title, const std::vector<std::string>& columns) {
    std::cout << "\n### " << title << "\n\n";
    print_row(columns);
    std::string rule = "|";
    for (std::size_t i = 0; i < columns.size(); ++i) {
        rule += " --- |";
    }
    std::cout << rule << "\n";
}

void print_row(const std::vector<std::string>& cells) {
    std::string line = "|";
    for (const auto& c : cells) {
        line += " " + c + " |";
    }
    // The flush shows each row at once, even when output goes to a pipe.
    std::cout << line << std::endl;
}

std::string sibling_program(const std::string& name) {
    namespace fs = std::filesystem;
    fs::path self = fs::canonical("/proc/self/exe");
    return (self.parent_path() / name).string();
}

std::string shell_quoted(const std::string& text) {
    std::string quoted = "'";
    for (const char c : text) {
        if (c == '\'') {
            // Single quotes allow no escape inside, so the quote is closed, an escaped one added,
            // and quoting reopened: it's becomes 'it'\''s'.
            quoted += "'\\''";
        } else {
            quoted += c;
        }
    }
    return quoted + "'";
}

}  // namespace korvel_bench
