#ifndef KORVEL_SHEET_SPREADSHEET_VALUES_H
#define KORVEL_SHEET_SPREADSHEET_VALUES_H

// Values as spreadsheet files write them in attributes and elements: shared by
// the .xlsx and .ods readers.

#include <optional>
#include <string>
#include <string_view>

#include "tools/korvel-sheet/book/book_source.h"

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

// The text a cell holds as it counts against max_book_text_bytes: its
// formula, or its text value.
size_t cell_text_bytes(const SourceCell& cell);

// Counts the cells that hold something over a whole book, and their text,
// and refuses more than max_book_cells or max_book_text_bytes: a small file
// must not make the runner allocate without bound.
class CellBudget {
public:
    // Takes `n` more cells for `what` ("sheet Data"); throws BookError past the bound.
    void take(size_t n, const std::string& what);
    // Takes `bytes` more of cell text for `what` ("sheet Data, cell B7");
    // throws BookError past the bound.
    void take_text(size_t bytes, const std::string& what);
    // The text still allowed: a reader checks a text against it while the
    // text grows, before it takes it.
    size_t text_room() const { return max_book_text_bytes - text_used_; }
    // Throws the error take_text throws, for a text that would not fit.
    [[noreturn]] static void refuse_text(const std::string& what);

private:
    size_t used_ = 0;
    size_t text_used_ = 0;
};

}  // namespace korvel_sheet

#endif
