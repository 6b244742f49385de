#ifndef KORVEL_ENGINE_INLINE_PLOT_H
#define KORVEL_ENGINE_INLINE_PLOT_H

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace KORVEL {

// A command that reads inline data, with the blocks that follow it: what
// Korvel holds until the blocks are whole, and keeps to draw it again.
struct InlinePlot {
    std::string lines;                                // the command lines, each ended by '\n'
    std::vector<std::string> blocks;                  // each block's rows and its "e\n"
    std::vector<std::optional<std::string>> callers;  // who sent each block
    std::size_t expected = 0;                         // how many blocks the command reads
};

// The rows of the first column_count columns, as plot_Vectors writes them,
// and the "e" that ends the block.
std::string block_text(const std::vector<double>* const* columns, std::size_t column_count, std::size_t rows);

// The text of a plot as gnuplot reads it: before, the lines, each block, after.
std::string inline_plot_text(const InlinePlot& plot, const std::string& before, const std::string& after);

}  // namespace KORVEL

#endif
