#include "engine/inline_plot.h"

#include "engine/plot_vectors.h"

namespace KORVEL {

std::string block_text(const std::vector<double>* const* columns, std::size_t column_count, std::size_t rows) {
    std::string text;
    text.reserve(rows * column_count * 10 + 2);
    const RowSink append = [](void* to, const char* data, std::size_t size) {
        static_cast<std::string*>(to)->append(data, size);
    };
    write_rows(append, &text, columns, column_count, rows);
    text += "e\n";
    return text;
}

std::string inline_plot_text(const InlinePlot& plot, const std::string& before, const std::string& after) {
    std::size_t size = before.size() + plot.lines.size() + after.size();
    for (const std::string& block : plot.blocks) {
        size += block.size();
    }
    std::string text;
    text.reserve(size);
    text += before;
    text += plot.lines;
    for (const std::string& block : plot.blocks) {
        text += block;
    }
    text += after;
    return text;
}

}  // namespace KORVEL
