// The stand-in for builds without libzip and expat (the Windows presets,
// where Debian has no MinGW builds of them): CSV workbooks only.
#include "tools/korvel-sheet/book/spreadsheet_file.h"

#include "tools/korvel-sheet/book/book_error.h"

namespace korvel_sheet {

SourceBook read_spreadsheet(std::string_view) {
    throw BookError("this korvel-sheet reads CSV workbooks only; .xlsx and .ods files need the Linux build");
}

}  // namespace korvel_sheet
