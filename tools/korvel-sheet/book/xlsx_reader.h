#ifndef KORVEL_SHEET_XLSX_READER_H
#define KORVEL_SHEET_XLSX_READER_H

// Office Open XML workbooks (.xlsx), as Excel and LibreOffice save them: the
// sheets in the workbook's order, shared and inline strings, numbers,
// booleans, errors, and formulas, shared formulas expanded cell by cell.

#include "tools/korvel-sheet/book/book_source.h"
#include "tools/korvel-sheet/book/zip_container.h"

namespace korvel_sheet {

// True when the archive is a .xlsx workbook.
bool is_xlsx(const ZipContainer& zip);

// Reads every sheet. Throws BookError for a damaged or oversized workbook.
SourceBook read_xlsx(ZipContainer& zip);

}  // namespace korvel_sheet

#endif
