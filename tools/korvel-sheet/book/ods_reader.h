#ifndef KORVEL_SHEET_ODS_READER_H
#define KORVEL_SHEET_ODS_READER_H

// OpenDocument spreadsheets (.ods), as LibreOffice saves them: every table of
// content.xml with its repeated rows and cells, values by their value type,
// and formulas in OpenFormula.

#include "tools/korvel-sheet/book/book_source.h"
#include "tools/korvel-sheet/book/zip_container.h"

namespace korvel_sheet {

// True when the archive is an OpenDocument spreadsheet. Throws BookError for
// an OpenDocument file of another kind (a text document, say).
bool is_ods(ZipContainer& zip);

// Reads every table. Throws BookError for a damaged or oversized file.
SourceBook read_ods(ZipContainer& zip);

}  // namespace korvel_sheet

#endif
