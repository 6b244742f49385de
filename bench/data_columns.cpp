/*
 * Makes repeatable input for the benchmarks and condenses their timings. Random columns are filled
 * one after another from a single seeded generator, then printf_block walks them row by row into
 * text. The wave and the median need neither.
 */
#include "data_columns.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <random>

namespace korvel_bench {

Columns random_columns(std::size_t used, std::size_t rows, Spread spread, std::uint64_t seed) {
    Columns columns;
    columns.used = used;
    columns.rows = rows;
    std::mt19937_64 random(seed);
    std::uniform_real_distribution<double> value(-1000.0, 1000.0);
    std::uniform_real_distribution<double> decades(-12.0, 3.0);
    // used must not exceed 6, the size of the column array.
    for (std::size_t c = 0; c < used; ++c) {
        columns.column[c].resize(rows);
        for (double& v : columns.column[c]) {
            if (spread == Spread::ordinary) {
                v = value(random);
            } else {
                v = ((random() & 1) != 0 ? -1.0 : 1.0) * std::pow(10.0, decades(random));
            }
        }
    }
    return columns;
}

// With "%f ", 0.0000123 would shrink to 0.000012; zero and NaN fail the test and take "%f ".
const char* c_format(double value) { return value != 0 && std::fabs(value) < 0.001 ? "%e " : "%f "; }

std::string printf_block(const Columns& columns) {
    std::string block;
    block.reserve(columns.rows * columns.used * 12 + 2);
    // The largest double needs 317 characters under "%f ", sign included, so snprintf never
    // truncates and its result is the length to append.
    char text[400];
    for (std::size_t r = 0; r < columns.rows; ++r) {
        for (std::size_t c = 0; c < columns.used; ++c) {
            const double v = columns.column[c][r];
            block.append(text, static_cast<std::size_t>(std::snprintf(text, sizeof text, c_format(v), v)));
        }
        block += '\n';
    }
    block += "e\n";
    return block;
}

Wave damped_wave(std::size_t rows) {
    Wave wave{std::vector<double>(rows), std::vector<double>(rows)};
    for (std::size_t i = 0; i < rows; ++i) {
        wave.xs[i] = static_cast<double>(i) / static_cast<double>(rows);
        wave.ys[i] = std::sin(40.0 * wave.xs[i]) * std::exp(-wave.xs[i]) + 0.001 * static_cast<double>(i % 97);
    }
    return wave;
}

// Sorts its own copy; values must not be empty.
double median_of(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

}  // namespace korvel_bench
