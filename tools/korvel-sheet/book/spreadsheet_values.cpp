/*
 * Parses the dates, durations, counts and error names found in spreadsheet files, and keeps the
 * tally that bounds a book's size. The parsers return nothing for malformed text and leave the
 * error message to the caller, who knows the cell. CellBudget throws instead, and adds to its
 * totals after the check has passed, so they stay within their bounds.
 */
#include "tools/korvel-sheet/book/spreadsheet_values.h"

#include <charconv>

#include "tools/korvel-sheet/book/book_error.h"
#include "tools/korvel-sheet/book/workbook.h"

namespace korvel_sheet {

namespace {

// Reads `digits` decimal digits at `at`, advancing it.
std::optional<int> fixed_digits(std::string_view text, size_t& at, size_t digits) {
    // Checked before reading, and `at` moves only on success.
    if (at + digits > text.size()) return std::nullopt;
    int n = 0;
    for (size_t i = 0; i < digits; ++i) {
        char c = text[at + i];
        if (c < '0' || c > '9') return std::nullopt;
        n = n * 10 + (c - '0');
    }
    at += digits;
    return n;
}

// Days from 1970-01-01 to a proleptic Gregorian date.
long days_from_civil(long y, int m, int d) {
    // The year is counted from March, so a leap day falls at its end. 2024-02-29 becomes year
    // 2023, day 365; era 5 and day 8765 within it give 730485 + 8765 - 719468 = 19782.
    y -= m <= 2;
    long era = (y >= 0 ? y : y - 399) / 400;
    long yoe = y - era * 400;
    long doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    long doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

}  // namespace

ErrorCode error_from_text(std::string_view text) {
    for (ErrorCode e : error_codes)
        if (error_text(e) == text) return e;
    // Unknown texts still give an error value, so an error cell stays an error.
    return ErrorCode::value;
}

std::optional<double> date_serial(std::string_view iso) {
    size_t at = 0;
    auto year = fixed_digits(iso, at, 4);
    if (!year || at >= iso.size() || iso[at++] != '-') return std::nullopt;
    auto month = fixed_digits(iso, at, 2);
    if (!month || at >= iso.size() || iso[at++] != '-') return std::nullopt;
    auto day = fixed_digits(iso, at, 2);
    if (!day || *month < 1 || *month > 12 || *day < 1 || *day > 31) return std::nullopt;
    // 19782 - (-25569) = 45351 for 2024-02-29; with "T12:00:00" the result is 45351.5.
    double serial = double(days_from_civil(*year, *month, *day) - days_from_civil(1899, 12, 30));
    if (at == iso.size()) return serial;
    if (iso[at++] != 'T') return std::nullopt;
    auto h = fixed_digits(iso, at, 2);
    if (!h || at >= iso.size() || iso[at++] != ':') return std::nullopt;
    auto m = fixed_digits(iso, at, 2);
    if (!m || at >= iso.size() || iso[at++] != ':') return std::nullopt;
    auto s = read_number(iso.substr(at));
    // Seconds may run up to just under 61, which admits a leap second.
    if (!s || *h > 23 || *m > 59 || *s < 0 || *s >= 61) return std::nullopt;
    return serial + (*h * 3600.0 + *m * 60.0 + *s) / 86400.0;
}

std::optional<double> duration_days(std::string_view iso) {
    if (iso.substr(0, 2) != "PT") return std::nullopt;
    iso.remove_prefix(2);
    double seconds = 0;
    bool any = false;
    while (!iso.empty()) {
        // Each number runs up to its unit letter: "PT12H30M00S" adds 43200, 1800 and 0 seconds,
        // which is 45000 / 86400, about 0.5208 days. Hours may pass 24, so "PT36H" is 1.5.
        size_t unit = iso.find_first_of("HMS");
        if (unit == std::string_view::npos) return std::nullopt;
        auto n = read_number(iso.substr(0, unit));
        if (!n || *n < 0) return std::nullopt;
        seconds += *n * (iso[unit] == 'H' ? 3600 : iso[unit] == 'M' ? 60 : 1);
        any = true;
        iso.remove_prefix(unit + 1);
    }
    // A bare "PT" names no amount and is refused.
    if (!any) return std::nullopt;
    return seconds / 86400.0;
}

std::optional<long> positive_count(std::string_view text, long max) {
    long n = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
    // from_chars stops at the first character that is no digit, so the end is compared too: "3x"
    // is refused. A number too large for a long shows in ec.
    if (ec != std::errc() || end != text.data() + text.size() || n < 1 || n > max) return std::nullopt;
    return n;
}

void note_ignored(SourceBook& book, const std::string& what) {
    // Each kind is listed once, however many drawings or names a file has.
    for (const std::string& known : book.ignored)
        if (known == what) return;
    book.ignored.push_back(what);
}

void CellBudget::take(size_t n, const std::string& what) {
    // Compared with what is left rather than by adding first, so a huge n cannot wrap around.
    if (n > max_book_cells - used_)
        throw BookError(what + " takes the workbook past " + std::to_string(max_book_cells) +
                        " cells that hold something, more than korvel-sheet reads");
    used_ += n;
}

void CellBudget::take_text(size_t bytes, const std::string& what) {
    if (bytes > text_room()) refuse_text(what);
    text_used_ += bytes;
}

void CellBudget::refuse_text(const std::string& what) {
    throw BookError(what + " takes the text of the workbook's cells past " + std::to_string(max_book_text_bytes >> 20) +
                    " MiB, more than korvel-sheet reads (a text that many cells share counts once for each)");
}

size_t cell_text_bytes(const SourceCell& cell) {
    // Numbers, booleans and errors take no text and count 0.
    if (cell.is_formula) return cell.formula.size();
    return cell.value.kind() == CellValue::Kind::text ? cell.value.text().size() : 0;
}

}  // namespace korvel_sheet
