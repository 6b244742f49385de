/*
 * Tells from a file's first bytes how to read it and builds the Workbook. A zip signature leads to
 * read_spreadsheet, the old binary format is refused, and the rest is read as CSV unless the
 * extension claims a zip-based format.
 */
#include "tools/korvel-sheet/book_file.h"

#include <cctype>

#include "tools/korvel-sheet/book_error.h"
#include "tools/korvel-sheet/csv.h"
#include "tools/korvel-sheet/spreadsheet_file.h"

namespace korvel_sheet {

namespace {

// A dot in a folder name does not count: "v1.2/data" gives "", "Book.XLSX" gives "xlsx".
std::string lower_extension(const std::string& path) {
    size_t slash = path.find_last_of('/');
    size_t dot = path.find_last_of('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return "";
    std::string ext = path.substr(dot + 1);
    for (char& c : ext) c = char(std::tolower(static_cast<unsigned char>(c)));
    return ext;
}

// The file's name without its folder and extension, as a spreadsheet
// program names the one sheet of a CSV file.
std::string stem(const std::string& path) {
    size_t slash = path.find_last_of('/');
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    size_t dot = name.find_last_of('.');
    return dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
}

// substr stops at the end of `bytes`, so a file shorter than `head` simply does not match.
bool starts_with(std::string_view bytes, std::string_view head) { return bytes.substr(0, head.size()) == head; }

}  // namespace

BookFile read_book_file(std::string_view bytes, const std::string& path) {
    if (starts_with(bytes, std::string_view("PK\x03\x04", 4))) {
        SourceBook source = read_spreadsheet(bytes);
        return BookFile{Workbook(source), source.ignored};
    }
    if (starts_with(bytes, std::string_view("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8)))
        throw BookError("an old binary spreadsheet (.xls); save it as .xlsx or .ods");
    const std::string ext = lower_extension(path);
    // Without this check a damaged workbook would be parsed as CSV text.
    if (ext == "xlsx" || ext == "xlsm" || ext == "ods")
        throw BookError("not a ." + ext + " workbook: it is no zip archive (damaged, truncated, or not a spreadsheet)");
    return BookFile{Workbook(read_csv(bytes), stem(path)), {}};
}

}  // namespace korvel_sheet
