#ifndef KORVEL_ENGINE_PLOT_VECTORS_H
#define KORVEL_ENGINE_PLOT_VECTORS_H

#include <cstddef>
#include <cstdio>
#include <vector>

namespace KORVEL {

// Takes one block of formatted rows.
using RowSink = void (*)(void* context, const char* data, std::size_t size);

// Formats rows 0 .. rows-1 of the first column_count columns, each value
// exactly as C's "%e " writes it when finite and non-zero with a magnitude
// below 0.001, else as "%f " writes it ("inf", "-nan" and so on included),
// each row ended by a line feed, and hands them to sink in large blocks.
void write_rows(RowSink sink, void* context, const std::vector<double>* const* columns, std::size_t column_count,
                std::size_t rows);

// The same rows written to out; no flush.
void write_rows(std::FILE* out, const std::vector<double>* const* columns, std::size_t column_count, std::size_t rows);

}  // namespace KORVEL

#endif
