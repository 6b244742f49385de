#ifndef KORVEL_ENGINE_PLOT_VECTORS_H
#define KORVEL_ENGINE_PLOT_VECTORS_H

#include <cstddef>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

namespace KORVEL {

class PlotCore;

constexpr std::size_t column_limit = 6;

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

// How many of the six columns are written (those before the first empty
// one); throws the column-size error of the first non-empty column whose
// length differs from the first one's.
std::size_t checked_column_count(const std::vector<double>* const* columns);

// The six columns to gnuplot for a caller (nothing: a linking program):
// with a file name, as rows of that file in gnuplot's folder; otherwise as
// one block of inline data. Throws the texts of plot_Vectors.
void send_vectors(PlotCore& core, const char* file, const std::vector<double>* const* columns,
                  const std::optional<std::string>& caller);

}  // namespace KORVEL

#endif
