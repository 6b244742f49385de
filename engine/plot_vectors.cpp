/*
 * Formats columns of doubles as text rows in one reused 64 KiB buffer, handed to a sink whenever
 * room runs short and once more at the end; the FILE version supplies fwrite as that sink.
 */
#include "engine/plot_vectors.h"

#include "engine/row_value.h"

namespace KORVEL {

void write_rows(RowSink sink, void* context, const std::vector<double>* const* columns, std::size_t column_count,
                std::size_t rows) {
    // Formatting into one large buffer, with integer arithmetic for the usual
    // magnitudes, gives printf's bytes many times faster than printf.
    std::vector<char> block(1 << 16);
    char* const buffer = block.data();
    char* const end = buffer + block.size();
    char* at = buffer;
    for (std::size_t row = 0; row < rows; ++row) {
        for (std::size_t c = 0; c < column_count; ++c) {
            // The 2 covers the space and, after a row's last value, the line feed, which has no
            // check of its own.
            if (end - at < row_value_room + 2) {
                sink(context, buffer, static_cast<std::size_t>(at - buffer));
                at = buffer;
            }
            at = write_row_value(at, (*columns[c])[row]);
            *at++ = ' ';
        }
        *at++ = '\n';
    }
    sink(context, buffer, static_cast<std::size_t>(at - buffer));
}

void write_rows(std::FILE* out, const std::vector<double>* const* columns, std::size_t column_count, std::size_t rows) {
    // A short write shows only in the stream's error flag, which is left for the caller to test.
    const RowSink to_file = [](void* file, const char* data, std::size_t size) {
        std::fwrite(data, 1, size, static_cast<std::FILE*>(file));
    };
    write_rows(to_file, out, columns, column_count, rows);
}

}  // namespace KORVEL
