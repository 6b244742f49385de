#ifndef KORVEL_SHEET_BOOK_FILE_H
#define KORVEL_SHEET_BOOK_FILE_H

// Which format a workbook file is, chosen by its content: a zip archive is a
// spreadsheet file (.xlsx or .ods), anything else CSV. And the workbook of a
// spreadsheet file.

#include <string>
#include <string_view>
#include <vector>

#include "tools/korvel-sheet/book/workbook.h"

namespace korvel_sheet {

enum class BookFormat { csv, spreadsheet };

// The most a workbook file may weigh. A book within the other bounds weighs
// far less: 128 MiB of cell text, quotes doubled, or an archive of at most
// 256 MiB unpacked.
inline constexpr size_t max_book_file_bytes = size_t(512) << 20;

// The bytes of a workbook file. Throws std::runtime_error for a folder or a
// file that cannot be read, and BookError for one larger than
// max_book_file_bytes, refused before it is read.
std::string read_book_file(const std::string& path);

// The format of a file's bytes. Throws BookError for a file that is no
// workbook: an old binary .xls, or a name ending .xlsx or .ods on something
// that is no zip archive (damaged, or not a spreadsheet at all).
BookFormat book_format(std::string_view bytes, const std::string& path);

struct SpreadsheetBook {
    Workbook book;
    std::vector<std::string> ignored;  // what the file held that the runner leaves out
};

// The workbook of a spreadsheet file's bytes. Throws BookError.
SpreadsheetBook read_spreadsheet_book(std::string_view bytes);

// The name a spreadsheet program gives the one sheet of a CSV file: the
// file's name without its folder and extension.
std::string csv_sheet_name(const std::string& path);

}  // namespace korvel_sheet

#endif
