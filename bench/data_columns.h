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

// Values spread over the magnitudes plotted data usually has (uniform in
// [-1000, 1000)), reproducible from the seed.
Columns random_columns(std::size_t used, std::size_t rows, std::uint64_t seed = 7);

// The block of inline data that C's "%f " per value gives: every row, then "e\n".
std::string printf_block(const Columns& columns);

}  // namespace korvel_bench

#endif
