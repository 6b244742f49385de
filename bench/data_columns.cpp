#include "data_columns.h"

#include <cstdio>
#include <random>

namespace korvel_bench {

Columns random_columns(std::size_t used, std::size_t rows, std::uint64_t seed) {
    Columns columns;
    columns.used = used;
    columns.rows = rows;
    std::mt19937_64 random(seed);
    std::uniform_real_distribution<double> value(-1000.0, 1000.0);
    for (std::size_t c = 0; c < used; ++c) {
        columns.column[c].resize(rows);
        for (double& v : columns.column[c]) {
            v = value(random);
        }
    }
    return columns;
}

std::string printf_block(const Columns& columns) {
    std::string block;
    block.reserve(columns.rows * columns.used * 12 + 2);
    char text[400];
    for (std::size_t r = 0; r < columns.rows; ++r) {
        for (std::size_t c = 0; c < columns.used; ++c) {
            block.append(text, static_cast<std::size_t>(std::snprintf(text, sizeof text, "%f ", columns.column[c][r])));
        }
        block += '\n';
    }
    block += "e\n";
    return block;
}

}  // namespace korvel_bench
