#ifndef KORVEL_BENCH_DATA_COLUMNS_H
#define KORVEL_BENCH_DATA_COLUMNS_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace korvel_bench {

// Six columns as plot_Vectors takes them; the first `used` are filled with
// `rows` values each, the rest are empty.
struct Columns {
    std::vector<double> column[6];
    std::size_t used = 0;
    std::size_t rows = 0;
};

// How the random values spread: over the magnitudes plotted data usually has
// (uniform in [-1000, 1000)), or over those of measurements in SI units
// (log-uniform magnitudes from 1e-12 to 1e3, either sign: four in five are
// below 0.001).
enum class Spread { ordinary, si_units };

// Random columns, reproducible from the seed.
Columns random_columns(std::size_t used, std::size_t rows, Spread spread = Spread::ordinary, std::uint64_t seed = 7);

// The two columns the end-to-end benchmarks draw: x from 0 to 1 and a
// damped wave over it, rows long.
struct Wave {
    std::vector<double> xs, ys;
};
Wave damped_wave(std::size_t rows);

// The middle one of the values (the upper middle for an even count).
double median_of(std::vector<double> values);

// The C format that data rows use for value: "%e " for finite non-zero
// magnitudes below 0.001, "%f " for every other value.
const char* c_format(double value);

// The block of inline data that C's printf with c_format per value gives:
// every row, then "e\n".
std::string printf_block(const Columns& columns);

}  // namespace korvel_bench

#endif
