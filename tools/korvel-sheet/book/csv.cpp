/*
 * Splits delimited text into rows of string fields, and writes rows back as comma-separated text.
 * Reading is a single forward pass that hands over each row as soon as it is complete; read_csv
 * merely collects those rows. Counters that run over the whole text bound its rows, fields and
 * field bytes, and passing a bound throws a CsvError with a line number. The separator is fixed
 * before the pass starts, and the detection functions judge it from the first line alone.
 */
#include "tools/korvel-sheet/book/csv.h"

namespace korvel_sheet {

CsvError::CsvError(int line_, const std::string& what)
    : std::runtime_error("line " + std::to_string(line_) + ": " + what), line(line_) {}

namespace {

// Walks the text once; `line` follows the physical lines for error messages.
class CsvReader {
public:
    // The reader keeps only a view, so the text must outlive it. The byte order mark is skipped
    // because it would otherwise join the first field and hide a quote that opens it.
    CsvReader(std::string_view text, char delimiter) : text_(text), delimiter_(delimiter) {
        if (text_.substr(0, 3) == "\xEF\xBB\xBF") pos_ = 3;
    }

    // A final line break adds no row: "a\n" gives one row, "a\n\n" two, the second with a single
    // empty field, and empty text none. Rows taken before an error have already been handed over.
    void read(const std::function<void(CsvRow&)>& take) {
        size_t rows = 0;
        while (pos_ < text_.size()) {
            if (rows == size_t(max_rows))
                throw CsvError(line_, "the text has more than " + std::to_string(max_rows) +
                                          " rows, as many as a sheet holds; korvel-sheet reads no more");
            CsvRow row = read_record();
            ++rows;
            take(row);
        }
    }

private:
    bool at_end() const { return pos_ >= text_.size(); }
    bool at_line_break() const { return !at_end() && (text_[pos_] == '\n' || text_[pos_] == '\r'); }

    // Consumes one line break of any of the three kinds.
    void skip_line_break() {
        // Steps over the CR of a CRLF pair, so that the pair counts as one line.
        if (text_[pos_] == '\r' && pos_ + 1 < text_.size() && text_[pos_ + 1] == '\n') ++pos_;
        ++pos_;
        ++line_;
    }

    CsvRow read_record() {
        record_start_ = pos_;
        record_line_ = line_;
        CsvRow row;
        // Records are mostly as wide as the one before: sized so, a grid of
        // short fields costs no spare room per record.
        row.reserve(last_width_);
        // Each pass reads one field, so a row has at least one. After read_field, pos_ stands at
        // the end, on a line break or on a separator; a separator promises another field, so "a,"
        // gives two, the second empty.
        for (;;) {
            if (row.size() == size_t(max_columns))
                throw CsvError(record_line_, "the line has more than " + std::to_string(max_columns) +
                                                 " fields, the columns a sheet holds (A to XFD)");
            // Counts empty fields too, since a line of bare separators still costs a string for
            // each.
            if (++fields_ > max_book_cells)
                throw CsvError(record_line_, "the text has more than " + std::to_string(max_book_cells) +
                                                 " fields in all, more than korvel-sheet lays out");
            row.push_back(read_field());
            text_bytes_ += row.back().size();
            if (at_end()) break;
            if (at_line_break()) {
                skip_line_break();
                break;
            }
            ++pos_;  // the separator
        }
        last_width_ = row.size();
        return row;
    }

    // A quote opens a quoted field only as the first character; in ab"c it is kept as ordinary
    // text. Blanks around a field are kept.
    std::string read_field() {
        if (!at_end() && text_[pos_] == '"') return read_quoted();
        size_t start = pos_;
        while (!at_end() && text_[pos_] != delimiter_ && !at_line_break()) ++pos_;
        // Checked before the field is copied out of the text.
        check_line_length();
        check_text(pos_ - start);
        return std::string(text_.substr(start, pos_ - start));
    }

    void check_line_length() const {
        if (pos_ - record_start_ > max_csv_line_bytes)
            throw CsvError(record_line_, "the line is longer than " + std::to_string(max_csv_line_bytes >> 20) +
                                             " MiB (line breaks inside quotes included), more than korvel-sheet reads");
    }

    // text_bytes_ grows only by fields that passed this check, so it stays within the bound and
    // the subtraction cannot wrap.
    void check_text(size_t more) const {
        if (more > max_book_text_bytes - text_bytes_)
            throw CsvError(record_line_, "the fields' text comes to more than " +
                                             std::to_string(max_book_text_bytes >> 20) +
                                             " MiB, more than korvel-sheet reads");
    }

    // Expects pos_ on the opening quote and leaves it just past the closing one. Separators and
    // line breaks in between are kept as text.
    std::string read_quoted() {
        // An unclosed quote is noticed only at the end of the text, so the error names the line
        // where the field began.
        const int start_line = line_;
        std::string field;
        ++pos_;
        for (;;) {
            if (at_end()) throw CsvError(start_line, "a quoted field is never closed");
            char c = text_[pos_];
            if (c == '"') {
                // A doubled quote stands for one: "a""b" yields a"b.
                if (pos_ + 1 < text_.size() && text_[pos_ + 1] == '"') {
                    field += '"';
                    pos_ += 2;
                    continue;
                }
                ++pos_;
                break;
            }
            // The CR of a CRLF pair is not counted, because its LF will be.
            if (c == '\n' || (c == '\r' && !(pos_ + 1 < text_.size() && text_[pos_ + 1] == '\n'))) ++line_;
            field += c;
            ++pos_;
            // Checked at each byte, so that a quote left open stops at the bound instead of
            // copying the rest of the text.
            check_line_length();
        }
        // Doubled quotes and the closing quote skip the check inside the loop, so the length is
        // tested once more.
        check_line_length();
        check_text(field.size());
        if (!at_end() && text_[pos_] != delimiter_ && !at_line_break())
            throw CsvError(line_, "unexpected character '" + std::string(1, text_[pos_]) +
                                      "' after a closing quote (a quote inside a quoted field is written twice)");
        return field;
    }

    std::string_view text_;
    char delimiter_;
    size_t pos_ = 0;
    int line_ = 1;
    // The record being read, for the bounds; and the counts over the text.
    size_t record_start_ = 0;
    int record_line_ = 1;
    size_t fields_ = 0;
    size_t text_bytes_ = 0;
    size_t last_width_ = 1;
};

// How often each candidate separator occurs on the first line, outside
// quotes. Every quote counts, not only those that open a field, so that a
// formula's "a;b" in an unquoted field is passed over as well.
struct FirstLine {
    int commas = 0;
    int decimal_commas = 0;  // commas between two digits
    int semicolons = 0;
    int tabs = 0;
    int bars = 0;
};

bool is_digit(char c) { return c >= '0' && c <= '9'; }

FirstLine scan_first_line(std::string_view text) {
    if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
    FirstLine f;
    bool quoted = false;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        // A doubled quote flips the state twice and so leaves it unchanged. A line break inside
        // quotes does not end the first line.
        if (c == '"') quoted = !quoted;
        if (quoted) continue;
        if (c == '\n' || c == '\r') break;
        if (c == ',') {
            ++f.commas;
            if (i > 0 && i + 1 < text.size() && is_digit(text[i - 1]) && is_digit(text[i + 1])) ++f.decimal_commas;
        }
        f.semicolons += c == ';';
        f.tabs += c == '\t';
        f.bars += c == '|';
    }
    return f;
}

}  // namespace

char detect_delimiter(std::string_view text) {
    const FirstLine f = scan_first_line(text);
    // Commas between digits may be decimal ones and do not count against semicolons: "3,14;2,5"
    // has one semicolon against 2 - 2 = 0 commas. "1,2,3" has no semicolon, so it still falls
    // through to the comma.
    if (f.semicolons > f.commas - f.decimal_commas) return ';';
    // Here all commas count, and a tie goes to the tab.
    if (f.tabs > 0 && f.tabs >= f.commas) return '\t';
    return ',';
}

// Reports a bar only when no other candidate occurs: for "a|b" detect_delimiter answers with a
// comma, which would leave the line as one field. '\0' means there is nothing to report.
char undetected_delimiter(std::string_view text) {
    const FirstLine f = scan_first_line(text);
    return f.commas + f.semicolons + f.tabs == 0 && f.bars > 0 ? '|' : '\0';
}

std::vector<CsvRow> read_csv(std::string_view text, char delimiter) {
    std::vector<CsvRow> rows;
    // Moving is fine, as the reader builds a new row for each record.
    CsvReader(text, delimiter).read([&](CsvRow& row) { rows.push_back(std::move(row)); });
    return rows;
}

void read_csv_records(std::string_view text, char delimiter, const std::function<void(CsvRow&)>& take) {
    CsvReader(text, delimiter).read(take);
}

std::string csv_field(const std::string& field) {
    // Only the comma is tested among separators, because csv_record writes no other.
    if (field.find_first_of(",\"\r\n") == std::string::npos) return field;
    std::string quoted = "\"";
    for (char c : field) {
        if (c == '"') quoted += '"';
        quoted += c;
    }
    return quoted + '"';
}

// An empty row becomes a bare line end, which reads back as one empty field.
std::string csv_record(const CsvRow& row) {
    std::string out;
    for (size_t i = 0; i < row.size(); ++i) {
        if (i) out += ',';
        out += csv_field(row[i]);
    }
    return out + '\n';
}

std::string write_csv(const std::vector<CsvRow>& rows) {
    std::string out;
    for (const CsvRow& row : rows) out += csv_record(row);
    return out;
}

}  // namespace korvel_sheet
