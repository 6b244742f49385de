/*
 * Reads CSV text into rows of string fields and writes such rows back as text. CsvReader makes a
 * single forward pass: each record is read field by field, and its one position and line counter
 * are shared by every step, so whatever consumes a line break must also advance the counter.
 * Malformed quoting throws CsvError with a line number. Writing quotes only the fields that need
 * it, by the same doubled-quote rule the reader undoes.
 */
#include "tools/korvel-sheet/csv.h"

namespace korvel_sheet {

CsvError::CsvError(int line_, const std::string& what)
    : std::runtime_error("line " + std::to_string(line_) + ": " + what), line(line_) {}

namespace {

// Walks the text once; `line` follows the physical lines for error messages.
class CsvReader {
public:
    explicit CsvReader(std::string_view text) : text_(text) {
        // A UTF-8 byte order mark is skipped, or it would become part of the first field and hide
        // an opening quote there.
        if (text_.substr(0, 3) == "\xEF\xBB\xBF") pos_ = 3;
    }

    std::vector<CsvRow> read() {
        // A line break at the very end adds no row: "a\n" gives one row, since the position is
        // then already at the end. A blank line in between gives a row with one empty field.
        std::vector<CsvRow> rows;
        while (pos_ < text_.size()) rows.push_back(read_record());
        return rows;
    }

private:
    bool at_end() const { return pos_ >= text_.size(); }
    bool at_line_break() const { return !at_end() && (text_[pos_] == '\n' || text_[pos_] == '\r'); }

    // Consumes one line break of any of the three kinds.
    void skip_line_break() {
        // CR LF is one break, so the CR is stepped over here and the line is counted once below.
        if (text_[pos_] == '\r' && pos_ + 1 < text_.size() && text_[pos_ + 1] == '\n') ++pos_;
        ++pos_;
        ++line_;
    }

    CsvRow read_record() {
        CsvRow row;
        for (;;) {
            row.push_back(read_field());
            if (at_end()) break;
            if (at_line_break()) {
                skip_line_break();
                break;
            }
            // After a comma another field is read even at the end of the text, so "a," gives two
            // fields, the second empty.
            ++pos_;  // the comma
        }
        return row;
    }

    std::string read_field() {
        if (!at_end() && text_[pos_] == '"') return read_quoted();
        size_t start = pos_;
        while (!at_end() && text_[pos_] != ',' && !at_line_break()) ++pos_;
        return std::string(text_.substr(start, pos_ - start));
    }

    std::string read_quoted() {
        // Kept because an unclosed quote runs to the end of the text; the error names the line
        // where the field opened.
        const int start_line = line_;
        std::string field;
        ++pos_;
        for (;;) {
            if (at_end()) throw CsvError(start_line, "a quoted field is never closed");
            char c = text_[pos_];
            if (c == '"') {
                if (pos_ + 1 < text_.size() && text_[pos_ + 1] == '"') {
                    field += '"';
                    pos_ += 2;
                    continue;
                }
                ++pos_;
                break;
            }
            // A CR followed by LF is left for the LF to count, so the pair adds one line. The
            // break itself stays in the field unchanged.
            if (c == '\n' || (c == '\r' && !(pos_ + 1 < text_.size() && text_[pos_ + 1] == '\n'))) ++line_;
            field += c;
            ++pos_;
        }
        if (!at_end() && text_[pos_] != ',' && !at_line_break())
            throw CsvError(line_, "unexpected character '" + std::string(1, text_[pos_]) +
                                      "' after a closing quote (a quote inside a quoted field is written twice)");
        return field;
    }

    std::string_view text_;
    size_t pos_ = 0;
    int line_ = 1;
};

}  // namespace

std::vector<CsvRow> read_csv(std::string_view text) { return CsvReader(text).read(); }

std::string csv_field(const std::string& field) {
    if (field.find_first_of(",\"\r\n") == std::string::npos) return field;
    std::string quoted = "\"";
    for (char c : field) {
        if (c == '"') quoted += '"';
        quoted += c;
    }
    return quoted + '"';
}

std::string write_csv(const std::vector<CsvRow>& rows) {
    std::string out;
    for (const CsvRow& row : rows) {
        for (size_t i = 0; i < row.size(); ++i) {
            if (i) out += ',';
            out += csv_field(row[i]);
        }
        // Every row ends in a line break, the last one too, which read_csv does not take for
        // another row.
        out += '\n';
    }
    return out;
}

}  // namespace korvel_sheet
