#ifndef KORVEL_SHEET_SPREADSHEET_FILE_H
#define KORVEL_SHEET_SPREADSHEET_FILE_H

// Reading the spreadsheet files themselves (.xlsx, .ods). The readers need
// libzip and expat, which the Linux build has; CMake builds this interface
// either with them or with a stand-in that says the build cannot.

#include <string_view>

#include "tools/korvel-sheet/book/book_source.h"

namespace korvel_sheet {

// Reads a zip archive's bytes as a .xlsx or .ods workbook, by what the
// archive holds. Throws BookError for anything else, for a damaged file, or
// when this build reads no spreadsheet files.
SourceBook read_spreadsheet(std::string_view bytes);

}  // namespace korvel_sheet

#endif
