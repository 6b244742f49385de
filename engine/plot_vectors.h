#ifndef KORVEL_ENGINE_PLOT_VECTORS_H
#define KORVEL_ENGINE_PLOT_VECTORS_H

#include <cstddef>
#include <cstdio>
#include <vector>

namespace KORVEL {

// Writes rows 0 .. rows-1 of the first column_count columns to out, each
// value exactly as C's "%e " writes it when finite and non-zero with a
// magnitude below 0.001, else as "%f " writes it ("inf", "-nan" and so on
// included), each row ended by a line feed. Buffered in large blocks; no flush.
void write_rows(std::FILE* out, const std::vector<double>* const* columns, std::size_t column_count,
                std::size_t rows);

}  // namespace KORVEL

#endif
