/*
 * Checks up to six columns for matching lengths, then writes them as rows of a data file or hands
 * them to the plot's core as one inline block. Every public entry ends in one helper, where a
 * non-empty file name chooses the file. Failures leave as exceptions: C texts for sizes,
 * std::string for files.
 */
#include "engine/send_vectors.h"

#include <cstdio>
#include <iterator>

#include "engine/korvel.h"
#include "engine/plot_core.h"
#include "engine/plot_vectors.h"
#include "engine/user_texts.h"

namespace KORVEL {

static_assert(std::size(column_size_errors) == column_limit);

std::size_t checked_column_count(const std::vector<double>* const* columns) {
    // Columns past a gap are compared too: sizes 3, 3, 0, 2 throw the entry at index 3, although
    // only two columns would be written.
    for (std::size_t c = 1; c < column_limit; ++c) {
        if (!columns[c]->empty() && columns[c]->size() != columns[0]->size()) {
            throw column_size_errors[c];
        }
    }
    // Counting starts at 1, so when all columns are empty the first still counts, and a file then
    // gets no rows.
    std::size_t written = 1;
    while (written < column_limit && !columns[written]->empty()) {
        ++written;
    }
    return written;
}

void write_vectors_file(PlotCore& core, const std::string& file, const std::vector<double>* const* columns) {
    // A named file is created (or emptied) before the sizes are compared.
    const std::string path = core.current_dir() + file;
    std::FILE* out = std::fopen(path.c_str(), "w+");
    if (out == nullptr) {
        throw std::string(file_open_error) + file;
    }
    std::size_t written = 0;
    try {
        written = checked_column_count(columns);
    } catch (...) {
        std::fclose(out);
        throw;
    }
    write_rows(out, columns, written, columns[0]->size());
    // A full disk (or any failed write) must not pass for a written file.
    const bool failed = std::ferror(out) != 0;
    // fclose flushes the buffered rows, so it can fail by itself; it stands first so that the
    // stream is closed even when failed is set.
    if (std::fclose(out) != 0 || failed) {
        throw std::string(file_write_error) + file;
    }
}

namespace {

void send(PlotCore& core, const char* file, const std::vector<double>* const* columns,
          std::vector<double>* const* movable, const BlockCaller& caller) {
    if (file != nullptr && *file != '\0') {
        write_vectors_file(core, file, columns);
        return;
    }
    // The count is worked out before send_block starts, so a size error sends nothing.
    core.send_block(BlockView{columns, checked_column_count(columns), movable}, caller);
}

}  // namespace

void send_vectors(PlotCore& core, const char* file, const std::vector<double>* const* columns,
                  const BlockCaller& caller) {
    send(core, file, columns, nullptr, caller);
}

void send_vectors(PlotCore& core, const char* file, std::vector<double>* const* columns, const BlockCaller& caller) {
    const std::vector<double>* const readable[column_limit] = {columns[0], columns[1], columns[2],
                                                               columns[3], columns[4], columns[5]};
    send(core, file, readable, columns, caller);
}

Plot& Plot::plot_Vectors(const char* file, const std::vector<double>& vec1, const std::vector<double>& vec2,
                         const std::vector<double>& vec3, const std::vector<double>& vec4,
                         const std::vector<double>& vec5, const std::vector<double>& vec6) {
    const std::vector<double>* const columns[column_limit] = {&vec1, &vec2, &vec3, &vec4, &vec5, &vec6};
    // Without a core the call does nothing: no file is created and no sizes are compared.
    if (core) {
        send_vectors(*core, file, columns, std::nullopt);
    }
    return *this;
}

}  // namespace KORVEL
