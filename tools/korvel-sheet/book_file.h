#ifndef KORVEL_SHEET_BOOK_FILE_H
#define KORVEL_SHEET_BOOK_FILE_H

// A workbook file of any format the runner reads, chosen by its content:
// a zip archive is a spreadsheet file (.xlsx or .ods), anything else CSV.

#include <string>
#include <string_view>
#include <vector>

#include "tools/korvel-sheet/workbook.h"

namespace korvel_sheet {

struct BookFile {
    Workbook book;
    std::vector<std::string> ignored;  // what the file held that the runner leaves out
};

// Builds the workbook from a file's bytes; `path` gives CSV's sheet its name
// and says what the file claims to be. Throws BookError for a file that is no
// workbook (an old binary .xls, a .xlsx that is not a zip archive) or a
// damaged one, CsvError for CSV that does not read.
BookFile read_book_file(std::string_view bytes, const std::string& path);

}  // namespace korvel_sheet

#endif
