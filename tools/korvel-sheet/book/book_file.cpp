/*
 * Reads a workbook file into memory under a size bound, tells from its leading bytes whether it is
 * a spreadsheet or CSV, and turns a spreadsheet's bytes into a workbook. The bytes that
 * read_book_file returns are what book_format and read_spreadsheet_book take, so the file is
 * opened once. The path still matters after that, to refuse a spreadsheet extension on bytes that
 * are no zip archive and to name the sheet of a CSV file. No state is kept between calls.
 */
#include "tools/korvel-sheet/book/book_file.h"

#include <cctype>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "tools/korvel-sheet/book/book_error.h"
#include "tools/korvel-sheet/book/spreadsheet_file.h"

namespace korvel_sheet {

namespace {

std::string file_name(const std::string& path) {
    size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string lower_extension(const std::string& path) {
    std::string name = file_name(path);
    size_t dot = name.find_last_of('.');
    if (dot == std::string::npos) return "";
    std::string ext = name.substr(dot + 1);
    // std::tolower is undefined for negative values, which a plain char can hold for bytes outside
    // ASCII, hence the cast.
    for (char& c : ext) c = char(std::tolower(static_cast<unsigned char>(c)));
    return ext;
}

bool starts_with(std::string_view bytes, std::string_view head) { return bytes.substr(0, head.size()) == head; }

}  // namespace

std::string read_book_file(const std::string& path) {
    std::error_code ec;
    // On some platforms a folder opens as a stream and fails only when read, so it is told apart
    // first. An error in this query is left for the open below to report.
    if (std::filesystem::is_directory(path, ec)) throw std::runtime_error(path + " is a folder, not a workbook");
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot open " + path + ": " + std::strerror(errno));
    const auto too_large = [] {
        return BookError("the file is larger than " + std::to_string(max_book_file_bytes >> 20) +
                         " MiB, more than korvel-sheet reads");
    };
    // A regular file's size is known before reading; a pipe's is counted
    // as it comes.
    const std::uintmax_t size = std::filesystem::file_size(path, ec);
    std::string bytes;
    if (!ec) {
        if (size > max_book_file_bytes) throw too_large();
        bytes.reserve(size_t(size));
    }
    char buffer[1 << 16];
    // The last read usually comes up short and fails, yet gcount still holds its bytes: 70000
    // bytes arrive as 65536 and then 4464.
    while (in.read(buffer, sizeof buffer) || in.gcount() > 0) {
        // Also catches a file that grew after its size was taken. The size of bytes never passes
        // the bound, so the subtraction cannot wrap.
        if (size_t(in.gcount()) > max_book_file_bytes - bytes.size()) throw too_large();
        bytes.append(buffer, size_t(in.gcount()));
    }
    if (in.bad()) throw std::runtime_error("cannot read " + path);
    return bytes;
}

BookFormat book_format(std::string_view bytes, const std::string& path) {
    if (starts_with(bytes, std::string_view("PK\x03\x04", 4))) return BookFormat::spreadsheet;
    if (starts_with(bytes, std::string_view("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8)))
        throw BookError("an old binary spreadsheet (.xls); save it as .xlsx or .ods");
    // The extension only serves to refuse: a zip archive named .csv has already been taken as a
    // spreadsheet, and an empty .xlsx ends here.
    const std::string ext = lower_extension(path);
    if (ext == "xlsx" || ext == "xlsm" || ext == "ods")
        throw BookError("not a ." + ext + " workbook: it is no zip archive (damaged, truncated, or not a spreadsheet)");
    return BookFormat::csv;
}

SpreadsheetBook read_spreadsheet_book(std::string_view bytes) {
    SourceBook source = read_spreadsheet(bytes);
    return SpreadsheetBook{Workbook(source), source.ignored};
}

std::string csv_sheet_name(const std::string& path) {
    std::string name = file_name(path);
    size_t dot = name.find_last_of('.');
    // Only the last extension goes, so "a.b.csv" gives "a.b"; ".csv" stays whole rather than
    // leaving an empty name.
    return dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
}

}  // namespace korvel_sheet
