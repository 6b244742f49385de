#ifndef KORVEL_ENGINE_SEND_VECTORS_H
#define KORVEL_ENGINE_SEND_VECTORS_H

// Columns of numbers to a plot's gnuplot: as inline data or as a data file.

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace KORVEL {

class PlotCore;

constexpr std::size_t column_limit = 6;

// How many of the six columns are written (those before the first empty
// one); throws the column-size error of the first non-empty column whose
// length differs from the first one's.
std::size_t checked_column_count(const std::vector<double>* const* columns);

// The six columns to gnuplot for a caller (nothing: a linking program):
// with a file name, as rows of that file in gnuplot's folder; otherwise as
// one block of inline data. Throws the texts of plot_Vectors. The first
// form copies a block the session keeps; the second lets it take the
// columns, which the caller does not use again.
void send_vectors(PlotCore& core, const char* file, const std::vector<double>* const* columns,
                  const std::optional<std::string>& caller);
void send_vectors(PlotCore& core, const char* file, std::vector<double>* const* columns,
                  const std::optional<std::string>& caller);

}  // namespace KORVEL

#endif
