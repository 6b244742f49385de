/*
 * Turns the content.xml of an OpenDocument spreadsheet into a SourceBook in one pass over its XML
 * events. parse_xml drives ContentHandler, which builds one pending cell at a time, copies it into
 * its row for each repeated column, copies the row into its sheet for each repeated row, and hands
 * the sheet to the book when its table ends. Repeat counts let a few bytes stand for very many
 * cells, so one CellBudget is charged for the whole book before the copies are made. Damage and
 * excess end in BookError.
 */
#include "tools/korvel-sheet/book/ods_reader.h"

#include "tools/korvel-sheet/book/book_error.h"
#include "tools/korvel-sheet/formula/formula_dialect.h"
#include "tools/korvel-sheet/book/spreadsheet_values.h"
#include "tools/korvel-sheet/book/workbook.h"
#include "tools/korvel-sheet/book/xml_reader.h"

namespace korvel_sheet {

namespace {

// Elements and attributes are matched by namespace URI, since the prefix before a name is each
// file's own choice.
constexpr std::string_view office_ns = "urn:oasis:names:tc:opendocument:xmlns:office:1.0";
constexpr std::string_view table_ns = "urn:oasis:names:tc:opendocument:xmlns:table:1.0";
constexpr std::string_view text_ns = "urn:oasis:names:tc:opendocument:xmlns:text:1.0";
constexpr std::string_view draw_ns = "urn:oasis:names:tc:opendocument:xmlns:drawing:1.0";
constexpr std::string_view calcext_ns = "urn:org:documentfoundation:names:experimental:calc:xmlns:calcext:1.0";
constexpr std::string_view spreadsheet_mimetype = "application/vnd.oasis.opendocument.spreadsheet";

// A cell as read, before its row's repetition is known.
struct PendingCell {
    // Kept beside the cell because cell.at is set in end_row, anew for each copy of the row.
    int column;
    SourceCell cell;
};

// One object serves the whole document, so the state of a table, row or cell is reset at its start
// or end event; a new field needs its reset there too.
class ContentHandler : public XmlHandler {
public:
    // The book is held by reference and must outlive the parse.
    explicit ContentHandler(SourceBook& book) : book_(book) {}

    void start(const XmlName& e, const XmlAttributes& a) override {
        // Skipping counts depth rather than names. An annotation with one paragraph goes to 1,
        // then 2, and back to 1 and 0 at the two end tags, so elements of the same name inside it
        // cannot end the skipping early.
        if (skip_depth_ > 0) {
            ++skip_depth_;
            return;
        }
        // Tested before in_table_, which this very element sets; other elements outside a table
        // are passed over.
        if (e.ns == table_ns && e.local == "table")
            start_table(a);
        else if (!in_table_)
            return;
        else if (e.ns == table_ns && e.local == "table-row")
            start_row(a);
        else if (e.ns == table_ns && (e.local == "table-cell" || e.local == "covered-table-cell"))
            start_cell(a);
        else if (e.ns == office_ns && e.local == "annotation")
            skip_depth_ = 1;  // a comment, not the cell's text
        else if (e.ns == draw_ns)
            note_ignored(book_, "drawings and charts"), skip_depth_ = 1;
        else if (e.ns == table_ns && (e.local == "named-expressions" || e.local == "named-range"))
            note_ignored(book_, "named ranges and print areas");
        else if (in_cell_ && e.ns == text_ns)
            start_text(e, a);
    }

    void end(const XmlName& e) override {
        // The end tag that brings the depth to 0 belongs to the skipped element itself, so it must
        // not reach the comparisons below.
        if (skip_depth_ > 0) {
            --skip_depth_;
            return;
        }
        if (e.ns == table_ns && e.local == "table")
            end_table();
        else if (e.ns == table_ns && e.local == "table-row")
            end_row();
        else if (e.ns == table_ns && (e.local == "table-cell" || e.local == "covered-table-cell"))
            end_cell();
        else if (in_paragraph_ > 0 && e.ns == text_ns && (e.local == "p" || e.local == "h"))
            --in_paragraph_;
    }

    void text(std::string_view chars) override {
        // Characters between elements, such as indentation, lie outside a paragraph and are
        // dropped. A paragraph's text can come in several pieces, hence the appending.
        if (skip_depth_ == 0 && in_paragraph_ > 0) text_ += chars;
    }

private:
    // row_ and column_ count from 0, so {6, 1} is named B7.
    std::string where() const { return "sheet " + sheet_.name + ", cell " + cell_name({row_, column_}); }
    [[noreturn]] void fail(const std::string& what) { throw BookError(where() + ": " + what); }

    // A missing attribute means one copy; zero, a negative number or trailing characters are
    // refused rather than read as 1.
    long count_attribute(const XmlAttributes& a, std::string_view name) {
        const std::string_view* v = a.find(table_ns, name);
        if (!v) return 1;
        // The repeat counts a program writes for the empty rest of a sheet
        // stay below these; anything larger is damage or a trap.
        auto n = positive_count(*v, long(1) << 30);
        if (!n) throw BookError("sheet " + sheet_.name + ": the repeat count '" + std::string(*v) + "' is not valid");
        return *n;
    }

    void start_table(const XmlAttributes& a) {
        if (in_table_) throw BookError("a table inside a table");
        if (book_.sheets.size() >= max_sheets)
            throw BookError("the spreadsheet has more than " + std::to_string(max_sheets) + " sheets");
        const std::string_view* name = a.find(table_ns, "name");
        // end_table moved the last sheet out, so a fresh one is needed before the name is set.
        sheet_ = SourceSheet{};
        // A second table without a name becomes "Sheet2".
        sheet_.name = name ? std::string(*name) : "Sheet" + std::to_string(book_.sheets.size() + 1);
        in_table_ = true;
        row_ = 0;
    }

    void end_table() {
        in_table_ = false;
        book_.sheets.push_back(std::move(sheet_));
    }

    // The repeat is read here but applied in end_row, when the row's cells are known.
    void start_row(const XmlAttributes& a) {
        row_repeat_ = count_attribute(a, "number-rows-repeated");
        column_ = 0;
        row_cells_.clear();
        row_text_bytes_ = 0;
    }

    // Copies the gathered row into the sheet row_repeat_ times. row_ is then capped one past
    // max_rows, so it stays within an int while a later row that holds cells still fails the
    // check.
    void end_row() {
        if (!row_cells_.empty()) {
            // With row_ at 4 and a repeat of 3 the copies fill rows 5 to 7: the sum, 7, is the
            // 1-based number of the last one.
            if (long(row_) + row_repeat_ > max_rows)
                fail("the sheet holds cells beyond row " + std::to_string(max_rows));
            // At most 2^30 rows of 16384 cells: the product cannot overflow.
            budget_.take(size_t(row_repeat_) * row_cells_.size(), "sheet " + sheet_.name);
            // The first row's text was taken cell by cell; each copy costs as
            // much again. That text is within the bound, so even 2^30 copies
            // cannot overflow the count.
            budget_.take_text(size_t(row_repeat_ - 1) * row_text_bytes_,
                              "sheet " + sheet_.name + ", row " + std::to_string(row_ + 1) + " repeated");
            for (long k = 0; k < row_repeat_; ++k)
                for (const PendingCell& p : row_cells_) {
                    SourceCell c = p.cell;
                    c.at = {row_ + int(k), p.column};
                    sheet_.cells.push_back(std::move(c));
                }
        }
        // Empty rows repeated to the end of the sheet are how programs write
        // its unused rest: they only move the row on.
        row_ = int(std::min<long>(long(row_) + row_repeat_, long(max_rows) + 1));
    }

    void start_cell(const XmlAttributes& a) {
        column_repeat_ = count_attribute(a, "number-columns-repeated");
        in_cell_ = true;
        text_.clear();
        paragraphs_ = 0;
        pending_ = SourceCell{};
        has_content_ = false;
        // A formula is taken before any value type: the result stored beside it is not read, and
        // the cell's value stays empty.
        if (const std::string_view* f = a.find(table_ns, "formula")) {
            pending_.is_formula = true;
            pending_.formula = formula_from_ods(*f);
            has_content_ = true;
            return;
        }
        const std::string_view* type = a.find(office_ns, "value-type");
        // A cell with neither formula nor type, such as a merely styled one, is not stored;
        // end_cell just moves the column past it.
        if (!type) return;
        has_content_ = true;
        // Shared by the numeric types; an absent attribute and an unreadable one fail alike,
        // naming the cell.
        auto number = [&](std::string_view attribute) {
            const std::string_view* v = a.find(office_ns, attribute);
            auto n = v ? read_number(*v) : std::nullopt;
            if (!n) fail("a " + std::string(*type) + " cell without a valid office:" + std::string(attribute));
            return CellValue::make_number(*n);
        };
        if (*type == "float" || *type == "percentage" || *type == "currency") {
            pending_.value = number("value");
        } else if (*type == "boolean") {
            const std::string_view* v = a.find(office_ns, "boolean-value");
            // A missing attribute gives false here, where the numeric, date and time types fail.
            pending_.value = CellValue::make_boolean(v && (*v == "true" || *v == "1"));
        } else if (*type == "date") {
            const std::string_view* v = a.find(office_ns, "date-value");
            // "2024-02-29" becomes 45351, so dates are plain numbers from here on.
            auto serial = v ? date_serial(*v) : std::nullopt;
            if (!serial) fail("a date cell without a valid office:date-value");
            pending_.value = CellValue::make_number(*serial);
        } else if (*type == "time") {
            const std::string_view* v = a.find(office_ns, "time-value");
            auto days = v ? duration_days(*v) : std::nullopt;
            if (!days) fail("a time cell without a valid office:time-value");
            pending_.value = CellValue::make_number(*days);
        } else {
            // An error cell is typed as a string and marked as an error in the calcext namespace.
            // Its paragraphs then hold the error's name, so end_cell turns them into an error
            // value and office:string-value is left aside.
            const std::string_view* calc_type = a.find(calcext_ns, "value-type");
            text_is_error_ = calc_type && *calc_type == "error";
            const std::string_view* s = a.find(office_ns, "string-value");
            // Without office:string-value the cell's paragraphs are its text.
            if (s && !text_is_error_)
                pending_.value = CellValue::make_text(std::string(*s));
            else
                string_from_paragraphs_ = true;
        }
    }

    void start_text(const XmlName& e, const XmlAttributes& a) {
        if (e.local == "p" || e.local == "h") {
            // The break goes before each paragraph but the first: "a" and "b" give "a\nb", with
            // none at the end.
            if (paragraphs_++ > 0) text_ += '\n';
            ++in_paragraph_;
        } else if (in_paragraph_ == 0) {
            return;
        } else if (e.local == "s") {
            // XML writers collapse runs of spaces into this element; a missing or invalid count
            // stands for one space.
            const std::string_view* c = a.find(text_ns, "c");
            auto n = c ? positive_count(*c, 65536) : std::optional<long>(1);
            // A few bytes of XML stand for up to 65536 spaces: the text is
            // checked as it grows, not once it is whole.
            const size_t spaces = size_t(n ? *n : 1);
            if (text_.size() + spaces > budget_.text_room()) CellBudget::refuse_text(where());
            text_.append(spaces, ' ');
        } else if (e.local == "tab") {
            text_ += '\t';
        } else if (e.local == "line-break") {
            text_ += '\n';
        }
    }

    // Completes the pending cell and stores its column copies. The two paragraph flags are cleared
    // here because start_cell sets them but does not reset them.
    void end_cell() {
        in_cell_ = false;
        in_paragraph_ = 0;
        if (string_from_paragraphs_) {
            pending_.value =
                text_is_error_ ? CellValue::make_error(error_from_text(text_)) : CellValue::make_text(text_);
            string_from_paragraphs_ = text_is_error_ = false;
        }
        if (has_content_) {
            // With column_ at 16383 one cell still fits, in XFD; a repeat of 2 gives 16385 and
            // fails.
            if (long(column_) + column_repeat_ > max_columns) fail("the sheet holds cells beyond column XFD");
            // Taken before the copies are made: at most 16384 of them.
            const size_t bytes = cell_text_bytes(pending_) * size_t(column_repeat_);
            budget_.take_text(bytes, where());
            // Ten bytes repeated over 4 columns count 40 here; if the row is repeated 3 times,
            // end_row takes 80 more.
            row_text_bytes_ += bytes;
            for (long k = 0; k < column_repeat_; ++k) row_cells_.push_back({column_ + int(k), pending_});
        }
        column_ = int(std::min<long>(long(column_) + column_repeat_, long(max_columns) + 1));
    }

    SourceBook& book_;
    CellBudget budget_;
    SourceSheet sheet_;
    bool in_table_ = false, in_cell_ = false, has_content_ = false;
    bool string_from_paragraphs_ = false, text_is_error_ = false;
    // skip_depth_ and in_paragraph_ are nesting depths; paragraphs_ counts the paragraphs the
    // current cell has begun.
    int skip_depth_ = 0, in_paragraph_ = 0, paragraphs_ = 0;
    // Zero-based place of the next row and cell; either may rest one past its bound after a long
    // empty repeat.
    int row_ = 0, column_ = 0;
    long row_repeat_ = 1, column_repeat_ = 1;
    size_t row_text_bytes_ = 0;  // the text of the row's cells, column repeats included
    SourceCell pending_;
    std::vector<PendingCell> row_cells_;
    std::string text_;
};

}  // namespace

// The mimetype entry decides when there is one; without it the presence of content.xml is enough,
// and read_ods finds out whether that holds tables.
bool is_ods(ZipContainer& zip) {
    if (zip.has("mimetype")) {
        std::string type = zip.read("mimetype");
        if (type == spreadsheet_mimetype) return true;
        // rfind from position 0 tests for a prefix, so other OpenDocument kinds get an error that
        // names them instead of a plain false.
        if (type.rfind("application/vnd.oasis.opendocument.", 0) == 0)
            throw BookError("an OpenDocument file of type " + type + ", not a spreadsheet");
        return false;
    }
    return zip.has("content.xml");
}

SourceBook read_ods(ZipContainer& zip) {
    SourceBook book;
    ContentHandler content(book);
    parse_xml(zip.read("content.xml"), "content.xml", content);
    // Tested after the parse, as well-formed XML may still hold no table.
    if (book.sheets.empty()) throw BookError("the spreadsheet has no sheet");
    if (zip.has("styles.xml")) note_ignored(book, "styles");
    return book;
}

}  // namespace korvel_sheet
