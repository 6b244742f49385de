#ifndef KORVEL_SHEET_BOOK_ERROR_H
#define KORVEL_SHEET_BOOK_ERROR_H

// A workbook file that cannot be read as a whole: not a spreadsheet, damaged,
// or beyond the bounds the runner sets on untrusted files.

#include <stdexcept>
#include <string>

namespace korvel_sheet {

struct BookError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

}  // namespace korvel_sheet

#endif
