#ifndef KORVEL_SHEET_CSV_H
#define KORVEL_SHEET_CSV_H

// Comma-separated text as RFC 4180 has it: fields may be double-quoted, a
// doubled quote inside stands for one, and quoted fields may hold commas and
// line breaks. Records end with CR LF, LF or CR. Spreadsheet programs in
// decimal-comma locales separate fields by ';' instead, and some by tabs:
// the reader takes any one separator.

#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "tools/korvel-sheet/book/book_source.h"

namespace korvel_sheet {

using CsvRow = std::vector<std::string>;

struct CsvError : std::runtime_error {
    CsvError(int line, const std::string& what);
    int line;  // 1-based line of the text where the problem lies
};

// The separator of a text, read from its first line outside quotes: ';' when
// semicolons outnumber the commas that do not stand between two digits (in a
// ';' file those are decimal commas), else a tab when tabs are at least as
// many as commas, else ','.
char detect_delimiter(std::string_view text);

// A separator that the first line seems to use although detect_delimiter
// does not take it ('|' on a line without ',', ';' or tabs), for a hint; '\0'
// when there is none.
char undetected_delimiter(std::string_view text);

// One record of an untrusted text, in bytes, its quoted line breaks included.
inline constexpr size_t max_csv_line_bytes = size_t(16) << 20;

// Splits the text into records of fields. A UTF-8 byte order mark at the start
// is skipped, a final line break ends the last record rather than starting an
// empty one, and a quote inside an unquoted field is kept as it stands.
// Throws CsvError for a quoted field that never closes or is followed by
// something other than the separator or a line break, and for a text past a
// bound, which it names: more records than a sheet has rows, a record with
// more fields than a sheet has columns or longer than max_csv_line_bytes,
// more than max_book_cells fields in all, or more than max_book_text_bytes
// of their text. It stops at the bound, so that a hostile text costs little.
std::vector<CsvRow> read_csv(std::string_view text, char delimiter = ',');
// The same records one at a time, each handed to take as it is read, so
// that a large text is never held as records all at once. The same bounds.
void read_csv_records(std::string_view text, char delimiter, const std::function<void(CsvRow&)>& take);

// One field, quoted when it holds a comma, a quote or a line break.
std::string csv_field(const std::string& field);
// One record: its fields joined by commas, and an LF.
std::string csv_record(const CsvRow& row);
// Records joined by LF, each record's fields by commas.
std::string write_csv(const std::vector<CsvRow>& rows);

}  // namespace korvel_sheet

#endif
