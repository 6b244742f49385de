#ifndef KORVEL_SHEET_SPREADSHEET_VALUES_H
#define KORVEL_SHEET_SPREADSHEET_VALUES_H

// Values as spreadsheet files write them in attributes and elements: shared by
// the .xlsx and .ods readers.

#include <optional>
#include <string>
#include <string_view>

#include "tools/korvel-sheet/book_source.h"

namespace korvel_sheet {

// The error value an error text names ("#DIV/0!"); #VALUE! for texts that are
// no error Excel knows.
ErrorCode error_from_text(std::string_view text);

// An ISO 8601 date, with an optional time ("2024-02-29", "2024-02-29T12:00:00"),
// as the serial number both programs show for it: days since 1899-12-30.
std::optional<double> date_serial(std::string_view iso);

// An ISO 8601 duration of hours, minutes and seconds ("PT12H30M00S") as a
// fraction of a day.
std::optional<double> duration_days(std::string_view iso);

// A whole number from 1 to `max` in an attribute; nothing otherwise.
std::optional<long> positive_count(std::string_view text, long max);

// Counts the cells that hold something over a whole book, and refuses more
// than max_book_cells: a small file must not make the runner allocate
// without bound.
class CellBudget {
public:
    // Takes `n` more cells for `what` ("sheet Data"); throws BookError past the bound.
    void take(size_t n, const std::string& what);

private:
    size_t used_ = 0;
};

}  // namespace korvel_sheet

#endif
