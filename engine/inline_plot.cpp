/*
 * Streams a plot's command lines and number columns to a caller-supplied sink as gnuplot input;
 * stored blocks pass through the same block writer as borrowed ones, by way of pointer views.
 */
#include "engine/inline_plot.h"

namespace KORVEL {

BlockColumns BlockView::keep() const {
    BlockColumns kept;
    kept.reserve(count);
    for (std::size_t c = 0; c < count; ++c) {
        kept.push_back(movable != nullptr ? std::move(*movable[c]) : *columns[c]);
    }
    return kept;
}

// Only addresses are stored, so `columns` must outlive this object and not be resized meanwhile.
KeptBlock::KeptBlock(const BlockColumns& columns) {
    pointers_.reserve(columns.size());
    for (const std::vector<double>& column : columns) {
        pointers_.push_back(&column);
    }
}

void write_block(RowSink sink, void* context, const BlockView& block) {
    // With no columns, just the terminator goes out, so gnuplot still stops reading this block.
    if (block.count > 0) {
        write_rows(sink, context, block.columns, block.count, block.rows());
    }
    sink(context, "e\n", 2);
}

void write_inline_plot(RowSink sink, void* context, const InlinePlot& plot, const std::string& before,
                       const std::string& after) {
    const std::string head = before + plot.lines;
    sink(context, head.data(), head.size());
    for (const BlockColumns& block : plot.blocks) {
        // The temporary KeptBlock owns the pointer array and lasts until the statement ends, which
        // keeps the view valid during the write.
        write_block(sink, context, KeptBlock(block).view());
    }
    if (!after.empty()) {
        sink(context, after.data(), after.size());
    }
}

}  // namespace KORVEL
