/*
 * Opens the bytes as a zip archive and lets its contents choose the reader, .xlsx before .ods; an
 * archive that is neither ends in BookError.
 */
#include "tools/korvel-sheet/book/spreadsheet_file.h"

#include "tools/korvel-sheet/book/book_error.h"
#include "tools/korvel-sheet/book/ods_reader.h"
#include "tools/korvel-sheet/book/xlsx_reader.h"

namespace korvel_sheet {

SourceBook read_spreadsheet(std::string_view bytes) {
    ZipContainer zip(bytes);
    if (is_xlsx(zip)) return read_xlsx(zip);
    if (is_ods(zip)) return read_ods(zip);
    throw BookError("a zip archive that is neither a .xlsx nor an .ods workbook");
}

}  // namespace korvel_sheet
