// plot_Vectors must write exactly the bytes of C's "%e " (finite non-zero
// magnitudes below 0.001) or "%f " (all others) for every double. Ten million
// values of the kinds that break fast formatters (huge and tiny magnitudes,
// near and exact rounding halves of either notation, the 0.001 boundary,
// subnormals, non-finite values, arbitrary bit patterns) go through the built
// library into a real pipe, and the reader's bytes are compared with
// snprintf's.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include <korvel/korvel.h>

#include "tests/support/row_reference.h"

namespace {

namespace fs = std::filesystem;
using Values = std::vector<double>;

double from_bits(std::uint64_t bits) {
    double v;
    std::memcpy(&v, &bits, sizeof v);
    return v;
}

// Values around every boundary where the formatting changes its way of working.
Values edge_values() {
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double max = std::numeric_limits<double>::max();
    const double sub = std::numeric_limits<double>::denorm_min();
    const double normal = std::numeric_limits<double>::min();
    Values v = {0.0,
                -0.0,
                0.0000005,
                -0.0000005,
                5e-7,
                1e-7,
                -1e-7,
                2.5,
                -1.5,
                1e20,
                -1e20,
                1e300,
                -1e300,
                max,
                -max,
                sub,
                -sub,
                normal,
                -normal,
                sub * 12345,
                inf,
                -inf,
                nan,
                -nan,
                from_bits(0x7ff0000000000001),
                from_bits(0xfff8000000000123),  // NaNs with payloads
                0.0078125,
                0.0234375,
                -0.0078125,
                0.5,
                1.5,
                999999.9999995,
                0.9999995,
                9.9999995};
    for (int e = -40; e <= 70; ++e) {
        const double p = std::ldexp(1.0, e);
        for (const double x : {p, std::nextafter(p, 0.0), std::nextafter(p, inf)}) {
            v.push_back(x);
            v.push_back(-x);
        }
    }
    for (const double x : {5e-7, 1.5e-6, 0.0000015, 1e13, 8.796093022208e12}) {
        v.push_back(std::nextafter(x, 0.0));
        v.push_back(std::nextafter(x, inf));
    }
    // Where "%e" takes over: 0.001 and the values a few steps either side,
    // powers of ten (a decade's first value), and the values that round up
    // into the next decade (9.9999995e-05).
    for (int e = -20; e <= -1; ++e) {
        const double decade = std::pow(10.0, e);
        for (const double x : {0.001, decade, 9.9999995 * decade, 9.999999 * decade, 9.9999994999 * decade}) {
            double below = x, above = x;
            for (int step = 0; step < 3; ++step) {
                below = std::nextafter(below, 0.0);
                above = std::nextafter(above, inf);
                for (const double y : {x, below, above}) {
                    v.push_back(y);
                    v.push_back(-y);
                }
            }
        }
    }
    // The exact halves of "%e": odd multiples of powers of two with eight
    // significant digits, the last a 5 (2^-11 = 4.8828125e-04), and their
    // neighbours.
    for (int k = 9; k <= 60; ++k) {
        for (int m = 1; m < 200; m += 2) {
            const double x = std::ldexp(m, -k);
            for (const double y : {x, std::nextafter(x, 0.0), std::nextafter(x, inf)}) {
                v.push_back(y);
                v.push_back(-y);
            }
        }
    }
    return v;
}

// count values of one kind, reproducible from the seed.
Values random_values(int kind, std::size_t count, std::uint64_t seed) {
    std::mt19937_64 random(seed);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    Values v(count);
    for (double& x : v) {
        const double sign = (random() & 1) ? -1.0 : 1.0;
        switch (kind) {
            case 0: x = unit(random) * 2000.0 - 1000.0; break;                                   // ordinary data
            case 1: x = sign * std::pow(10.0, unit(random) * 24 - 9); break;                     // 1e-9 .. 1e15
            case 2: x = sign * (static_cast<double>(random() % 1000000000) + 0.5) / 1e6; break;  // near halves
            case 3:
                x = sign * std::ldexp(static_cast<double>(random() % 100000000), -static_cast<int>(7 + random() % 24));
                break;                                                         // exact halves
            case 4: x = from_bits(random()); break;                            // any bit pattern
            case 5: x = sign * std::pow(10.0, unit(random) * 13 - 15); break;  // 1e-15 .. 0.01
            default:  // near the halves of "%e": 7 digits and a half, 1e-13 .. 0.001
                x = sign * (static_cast<double>(1000000 + random() % 9000000) + 0.5) *
                    std::pow(10.0, -static_cast<int>(10 + random() % 10));
                break;
        }
    }
    return v;
}

std::string printf_block(const std::vector<const Values*>& columns) {
    return korvel_test::printf_rows(columns) + "e\n";
}

std::string read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// What a real pipe's reader received from plot_Vectors of these columns
// (start-up lines included): gnuplot's place is taken by cat into a file.
std::string through_pipe(const std::vector<const Values*>& columns, const fs::path& capture) {
    KORVEL::set_path_exe("cat > '" + capture.string() + "'");
    // cat may take long to write a large block on a loaded machine; the
    // close must wait for it rather than end it at the usual bound.
    KORVEL::set_time_limits(600, 30, 10);
    {
        KORVEL::Plot plot;
        const Values none;
        const Values* c[6] = {&none, &none, &none, &none, &none, &none};
        for (std::size_t i = 0; i < columns.size(); ++i) {
            c[i] = columns[i];
        }
        plot.plot_Vectors(nullptr, *c[0], *c[1], *c[2], *c[3], *c[4], *c[5]);
    }  // the plot closes the pipe and waits for cat
    return read_file(capture);
}

// The first row at which got's block differs from want's, for a readable failure.
std::string first_difference(const std::string& got, const std::string& want) {
    std::size_t at = 0;
    while (at < got.size() && at < want.size() && got[at] == want[at]) {
        ++at;
    }
    const std::size_t row = want.rfind('\n', at == 0 ? 0 : at - 1);
    const std::size_t start = row == std::string::npos ? 0 : row + 1;
    return "expected row \"" + want.substr(start, want.find('\n', start) - start) + "\", got \"" +
           got.substr(start, got.find('\n', start) - start) + "\"";
}

void expect_block(const std::vector<const Values*>& columns, const fs::path& capture) {
    const std::string want = printf_block(columns);
    const std::string got = through_pipe(columns, capture);
    ASSERT_GE(got.size(), want.size()) << "the pipe carried less than the data block";
    const std::string tail = got.substr(got.size() - want.size());
    EXPECT_TRUE(tail == want) << first_difference(tail, want);
}

fs::path capture_file(const char* name) {
    const char* tmp = std::getenv("TMPDIR");
    return fs::path(tmp != nullptr ? tmp : "/tmp") / name;
}

}  // namespace

TEST(BenchBytes, EdgeValuesInEveryColumnCount) {
    const Values edge = edge_values();
    const fs::path capture = capture_file("bench_bytes_edge.txt");
    std::vector<const Values*> columns;
    for (std::size_t used = 1; used <= 6; ++used) {
        columns.push_back(&edge);
        SCOPED_TRACE(used);
        expect_block(columns, capture);
    }
    fs::remove(capture);
}

// At least 10^7 values in blocks of 10^6, in 1, 2 and 6 columns.
TEST(BenchBytes, TenMillionRandomValues) {
    const fs::path capture = capture_file("bench_bytes_random.txt");
    const std::size_t kinds[] = {0, 0, 0, 1, 1, 2, 2, 3, 3, 4, 5, 6};
    const std::size_t widths[3] = {1, 2, 6};
    constexpr std::size_t block_values = 1000000;
    for (std::size_t b = 0; b < std::size(kinds); ++b) {
        const std::size_t used = widths[b % 3];
        std::vector<Values> store;
        for (std::size_t c = 0; c < used; ++c) {
            store.push_back(random_values(static_cast<int>(kinds[b]), (block_values + used - 1) / used, 1000 * b + c));
        }
        std::vector<const Values*> columns;
        for (const Values& v : store) {
            columns.push_back(&v);
        }
        SCOPED_TRACE("block " + std::to_string(b));
        expect_block(columns, capture);
    }
    fs::remove(capture);
}
