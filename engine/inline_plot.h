#ifndef KORVEL_ENGINE_INLINE_PLOT_H
#define KORVEL_ENGINE_INLINE_PLOT_H

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "engine/plot_vectors.h"

namespace KORVEL {

// One block's columns, those that are written, of equal length.
using BlockColumns = std::vector<std::vector<double>>;

// The columns of a block where the caller holds them: the session reads
// them there, and takes them (moves them out) only when it keeps the block
// and the caller lets it, so that a large block costs no copy of its own.
struct BlockView {
    const std::vector<double>* const* columns;  // count of them, all as long as the first
    std::size_t count;
    std::vector<double>* const* movable = nullptr;  // the same columns, for the session to take

    std::size_t rows() const { return count == 0 ? 0 : columns[0]->size(); }
    // The columns to keep: taken where movable, copied otherwise.
    BlockColumns keep() const;
};

// A command that reads inline data, with the blocks that follow it: what
// Korvel holds until the blocks are whole, and keeps to draw it again.
// Blocks are kept as numbers, which take less room than their rows.
struct InlinePlot {
    std::string lines;                                // the command lines, each ended by '\n'
    std::vector<BlockColumns> blocks;                 // each block's columns
    std::vector<std::optional<std::string>> callers;  // who sent each block
    std::size_t expected = 0;                         // how many blocks the command reads
};

// The block's rows as plot_Vectors writes them, and the "e" that ends it, to sink.
void write_block(RowSink sink, void* context, const BlockView& block);
// The plot as gnuplot reads it, to sink: before, the lines, each block, after.
void write_inline_plot(RowSink sink, void* context, const InlinePlot& plot, const std::string& before,
                       const std::string& after);

// A view of columns kept by the session.
struct KeptBlock {
    explicit KeptBlock(const BlockColumns& columns);
    BlockView view() const { return BlockView{pointers_.data(), pointers_.size()}; }

private:
    std::vector<const std::vector<double>*> pointers_;
};

}  // namespace KORVEL

#endif
