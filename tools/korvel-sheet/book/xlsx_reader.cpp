/*
 * Turns an xlsx archive into a SourceBook of sheets and cells. read_xlsx parses the workbook part
 * for the sheet list, then the relationships that map each sheet's id to a part, then the shared
 * strings, and last each worksheet. That order matters: a worksheet cell may hold only an index
 * into the strings. Each part is streamed through an XmlHandler that keeps flags for the element
 * it is in and gathers text until the element ends. One CellBudget is charged across the strings
 * and all sheets. Malformed input throws BookError, while features that are not carried over are
 * recorded with note_ignored.
 */
#include "tools/korvel-sheet/book/xlsx_reader.h"

#include <charconv>
#include <map>

#include "tools/korvel-sheet/book/book_error.h"
#include "tools/korvel-sheet/formula/formula_dialect.h"
#include "tools/korvel-sheet/book/spreadsheet_values.h"
#include "tools/korvel-sheet/book/workbook.h"
#include "tools/korvel-sheet/book/xml_reader.h"

namespace korvel_sheet {

namespace {

const std::string workbook_part = "xl/workbook.xml";

// A part's name from a relationship target, relative to the folder of the
// part that holds the relationship. Only a key into the archive.
std::string resolve_target(const std::string& folder, std::string_view target) {
    // A leading slash means the target counts from the archive's root, so folder is left out. With
    // folder "xl/", "worksheets/a.xml" gives "xl/worksheets/a.xml" and "/xl/a.xml" gives
    // "xl/a.xml".
    std::string path =
        !target.empty() && target[0] == '/' ? std::string(target.substr(1)) : folder + std::string(target);
    std::vector<std::string> parts;
    size_t start = 0;
    // The bound is inclusive so that the last piece is handled too: with no slash left, slash
    // becomes path.size() and start ends one past it, which stops the loop.
    while (start <= path.size()) {
        size_t slash = path.find('/', start);
        if (slash == std::string::npos) slash = path.size();
        std::string part = path.substr(start, slash - start);
        if (part == "..") {
            // A ".." with nothing left to drop is ignored, so the name cannot climb above the
            // root: "../../a.xml" from "xl/" becomes "a.xml".
            if (!parts.empty()) parts.pop_back();
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        start = slash + 1;
    }
    std::string out;
    for (const std::string& p : parts) out += (out.empty() ? "" : "/") + p;
    return out;
}

// Used on relationship types, whose leading namespace differs between the OOXML flavours while the
// last segment is the same. The size test comes first because the subtraction would wrap around
// for a text shorter than the tail.
bool ends_with(std::string_view text, std::string_view tail) {
    return text.size() >= tail.size() && text.substr(text.size() - tail.size()) == tail;
}

// A sheet as the workbook part lists it: relationship is an id to look up in
// RelationshipsHandler::by_id, not a part name.
struct SheetEntry {
    std::string name;
    std::string relationship;
};

// workbook.xml: the sheets in order, and what else it defines.
class WorkbookHandler : public XmlHandler {
public:
    std::vector<SheetEntry> sheets;
    bool defined_names = false;

    void start(const XmlName& e, const XmlAttributes& a) override {
        if (e.local == "sheet") {
            const std::string_view* name = a.find({}, "name");
            const std::string_view* id = nullptr;
            // r:id, in the relationships namespace of either OOXML flavour.
            for (std::string_view ns : {"http://schemas.openxmlformats.org/officeDocument/2006/relationships",
                                        "http://purl.oclc.org/ooxml/officeDocument/relationships"})
                if (!id) id = a.find(ns, "id");
            if (!name || !id) throw BookError(workbook_part + " lists a sheet without a name or a part");
            sheets.push_back({std::string(*name), std::string(*id)});
        }
        // Only the presence of defined names is kept, so that read_xlsx can report them as
        // ignored.
        if (e.local == "definedName") defined_names = true;
    }
    void end(const XmlName&) override {}
    void text(std::string_view) override {}
};

struct Relationship {
    std::string type;
    std::string target;
};

class RelationshipsHandler : public XmlHandler {
public:
    // Holds only complete, internal relationships. A sheet whose id was skipped here fails later
    // in relationship_of.
    std::map<std::string, Relationship> by_id;

    void start(const XmlName& e, const XmlAttributes& a) override {
        if (e.local != "Relationship") return;
        const std::string_view* id = a.find({}, "Id");
        const std::string_view* type = a.find({}, "Type");
        const std::string_view* target = a.find({}, "Target");
        const std::string_view* mode = a.find({}, "TargetMode");
        // An external target names something outside the archive: never followed.
        if (!id || !type || !target || (mode && *mode == "External")) return;
        // If an id occurs twice, the later entry replaces the earlier one.
        by_id[std::string(*id)] = {std::string(*type), std::string(*target)};
    }
    void end(const XmlName&) override {}
    void text(std::string_view) override {}
};

// sharedStrings.xml: each <si>'s text runs, without the phonetic guides.
class SharedStringsHandler : public XmlHandler {
public:
    explicit SharedStringsHandler(CellBudget& budget) : budget_(budget) {}
    // Position is meaning: a cell refers to a string by its zero-based index, so an item without
    // text must still take its place.
    std::vector<std::string> strings;

    void start(const XmlName& e, const XmlAttributes&) override {
        if (e.local == "si") {
            // Each string costs like a cell, so that a huge table is refused too.
            budget_.take(1, "the table of shared strings");
            strings.emplace_back();
            in_item_ = true;
        } else if (e.local == "rPh") {
            in_phonetic_ = true;
        } else if (e.local == "t") {
            // Text counts only inside an item and outside a phonetic guide. This also guarantees
            // that strings has a last element when text() appends to it.
            in_text_ = in_item_ && !in_phonetic_;
        }
    }
    void end(const XmlName& e) override {
        if (e.local == "si")
            in_item_ = false;
        else if (e.local == "rPh")
            in_phonetic_ = false;
        else if (e.local == "t")
            in_text_ = false;
    }
    void text(std::string_view chars) override {
        // Appended, not assigned, because an item may consist of several runs.
        if (in_text_) strings.back() += chars;
    }

private:
    CellBudget& budget_;
    bool in_item_ = false, in_phonetic_ = false, in_text_ = false;
};

// The defining cell of a shared formula group. Its address is kept because the other cells'
// formulas are found by their distance from it.
struct SharedFormula {
    CellAddress at;
    std::string formula;  // in the runner's syntax
};

// One worksheet part: its cells, shared formulas expanded.
class WorksheetHandler : public XmlHandler {
public:
    // All four arguments are held by reference and must outlive the handler. The sheet is filled
    // in place, one cell at each closing "c".
    WorksheetHandler(SourceSheet& sheet, const std::vector<std::string>& strings, CellBudget& budget, SourceBook& book)
        : sheet_(sheet), strings_(strings), budget_(budget), book_(book) {}

    void start(const XmlName& e, const XmlAttributes& a) override {
        if (e.local == "row")
            start_row(a);
        else if (e.local == "c")
            start_cell(a);
        else if (in_cell_ && e.local == "f")
            start_formula(a);
        else if (in_cell_ && (e.local == "v" || (e.local == "t" && in_inline_ && !in_phonetic_)))
            collect();
        else if (in_cell_ && e.local == "is")
            in_inline_ = true;
        else if (in_cell_ && e.local == "rPh")
            in_phonetic_ = true;
        else if (e.local == "drawing" || e.local == "legacyDrawing")
            note_ignored(book_, "drawings and charts");
        else if (e.local == "conditionalFormatting")
            note_ignored(book_, "conditional formats");
        else if (e.local == "dataValidations")
            note_ignored(book_, "data validations");
        else if (e.local == "printOptions" || e.local == "pageSetup")
            note_ignored(book_, "page and print settings");
    }

    void end(const XmlName& e) override {
        if (e.local == "c") {
            end_cell();
        } else if (in_cell_ && collecting_ && (e.local == "f" || e.local == "v" || e.local == "t")) {
            // The collecting_ test above matters for a phonetic "t", which never started
            // collecting: without it, the end of that element would append the previous run's text
            // a second time.
            collecting_ = false;
            if (e.local == "f")
                formula_text_ = collected_;
            else if (e.local == "v")
                value_text_ = collected_;
            else
                inline_text_ += collected_;
        } else if (e.local == "is") {
            in_inline_ = false;
        } else if (e.local == "rPh") {
            in_phonetic_ = false;
        }
    }

    void text(std::string_view chars) override {
        if (collecting_) collected_ += chars;
    }

private:
    std::string where() const { return "sheet " + sheet_.name + ", cell " + cell_name(at_); }
    [[noreturn]] void fail(const std::string& what) { throw BookError(where() + ": " + what); }

    // Starts gathering the text of the element just opened.
    void collect() {
        collecting_ = true;
        collected_.clear();
    }

    void start_row(const XmlAttributes& a) {
        // Row numbers in the file count from 1, row_ from 0. A row without a number follows the
        // one before it: after r="5" (row_ 4) comes row_ 5.
        if (const std::string_view* r = a.find({}, "r")) {
            auto n = positive_count(*r, max_rows);
            if (!n) throw BookError("sheet " + sheet_.name + ": row " + std::string(*r) + " lies outside the sheet");
            row_ = int(*n - 1);
        } else {
            ++row_;
        }
        // Needed for rows without a number, which do not pass through positive_count.
        if (row_ >= max_rows)
            throw BookError("sheet " + sheet_.name + " has more than " + std::to_string(max_rows) + " rows");
        // The first cell without a reference then lands in column 0.
        column_ = -1;
    }

    void start_cell(const XmlAttributes& a) {
        if (const std::string_view* r = a.find({}, "r")) {
            auto address = parse_cell_name(*r);
            if (!address || address->row != std::max(row_, 0))
                throw BookError("sheet " + sheet_.name + ": the cell reference " + std::string(*r) +
                                " lies outside the sheet or its row");
            column_ = address->column;
        } else {
            // A cell without a reference sits right of the previous one: after C5 comes D5.
            ++column_;
        }
        // Set before the column check, since fail() names the cell from at_. A cell met before any
        // row counts as being in row 0.
        at_ = {std::max(row_, 0), column_};
        if (column_ >= max_columns) fail("the cell lies beyond column XFD");
        const std::string_view* t = a.find({}, "t");
        type_ = t ? std::string(*t) : "n";
        if (a.find({}, "s")) note_ignored(book_, "styles");
        in_cell_ = true;
        // The handler is reused for each cell, so whatever the last one left must go; otherwise a
        // cell without a value would inherit its neighbour's.
        has_formula_ = false;
        formula_kind_.clear();
        shared_index_.clear();
        formula_text_.clear();
        value_text_.clear();
        inline_text_.clear();
    }

    void start_formula(const XmlAttributes& a) {
        // Records that the element was there, not that it had text: later members of a shared
        // group usually have an empty one.
        has_formula_ = true;
        const std::string_view* t = a.find({}, "t");
        formula_kind_ = t ? std::string(*t) : "normal";
        const std::string_view* si = a.find({}, "si");
        shared_index_ = si ? std::string(*si) : "";
        collect();
    }

    void end_cell() {
        in_cell_ = false;
        SourceCell cell;
        cell.at = at_;
        if (has_formula_ && formula_kind_ == "dataTable") {
            // A what-if table: Excel fills it, the runner keeps its values.
            note_ignored(book_, "data tables (their stored values are used)");
        } else if (has_formula_) {
            cell.is_formula = true;
            cell.formula = formula_of_cell();
        }
        // A formula cell's stored result is not read, so the cell goes on with its formula alone.
        // Other cells without a value, such as those that only carry a style, are dropped before
        // they cost any budget.
        if (!cell.is_formula) {
            cell.value = stored_value();
            if (cell.value.kind() == CellValue::Kind::empty) return;
        }
        // Charged before the cell is stored, so that a book over the limit stops here rather than
        // after growing further.
        budget_.take(1, "sheet " + sheet_.name);
        budget_.take_text(cell_text_bytes(cell), where());
        sheet_.cells.push_back(std::move(cell));
    }

    std::string formula_of_cell() {
        // Other kinds, array formulas included, are read as ordinary formulas from their own text.
        if (formula_kind_ != "shared") return formula_from_xlsx(formula_text_);
        if (shared_index_.empty()) fail("a shared formula without its group number");
        auto group = shared_.find(shared_index_);
        // The group's first cell carries the text; the others refer to it.
        if (!formula_text_.empty()) {
            std::string formula = formula_from_xlsx(formula_text_);
            // The translated text is stored, so members only need shifting. A later cell with text
            // and the same index redefines the group for the cells after it.
            shared_[shared_index_] = {at_, formula};
            return formula;
        }
        if (group == shared_.end()) fail("the shared formula " + shared_index_ + " is used before it is defined");
        // Each cell of the group gets its own copy: one too large for what
        // is left is refused before it is made.
        if (group->second.formula.size() > budget_.text_room()) CellBudget::refuse_text(where());
        // For a group defined in B2 as A2*2, the member in B5 is shifted by 3 rows and 0 columns
        // and gets A5*2.
        return shift_formula(group->second.formula, at_.row - group->second.at.row,
                             at_.column - group->second.at.column);
    }

    // Reads the value of a cell without a formula, by its type. Inline strings come first because
    // their text is gathered apart from value_text_, which would be empty for them.
    CellValue stored_value() {
        if (type_ == "inlineStr") return CellValue::make_text(inline_text_);
        if (value_text_.empty()) return CellValue{};
        if (type_ == "s") {
            size_t index = 0;
            auto [end, ec] = std::from_chars(value_text_.data(), value_text_.data() + value_text_.size(), index);
            // The whole text must be a valid index: with 3 strings, "0" to "2" pass, while "3",
            // "-1" and "2x" fail.
            if (ec != std::errc() || end != value_text_.data() + value_text_.size() || index >= strings_.size())
                fail("shared string " + value_text_ + " does not exist");
            // A long string may be referred to by many cells, and each gets a copy, so the room is
            // checked before copying.
            if (strings_[index].size() > budget_.text_room()) CellBudget::refuse_text(where());
            return CellValue::make_text(strings_[index]);
        }
        if (type_ == "str") return CellValue::make_text(value_text_);
        if (type_ == "b") return CellValue::make_boolean(value_text_ != "0");
        if (type_ == "e") return CellValue::make_error(error_from_text(value_text_));
        if (type_ == "d") {
            auto serial = date_serial(value_text_);
            if (!serial) fail("'" + value_text_ + "' is not a date");
            return CellValue::make_number(*serial);
        }
        // Type "n" ends up here, as does any type not handled above.
        auto n = read_number(value_text_);
        if (!n) fail("'" + value_text_ + "' is not a number");
        return CellValue::make_number(*n);
    }

    SourceSheet& sheet_;
    const std::vector<std::string>& strings_;
    CellBudget& budget_;
    SourceBook& book_;
    // Keyed by the group number as written. Group numbers belong to one sheet, which is why each
    // sheet gets its own handler.
    std::map<std::string, SharedFormula> shared_;

    // Zero-based position of the latest row and cell; -1 means none yet, so that the first
    // increment gives 0.
    int row_ = -1, column_ = -1;
    CellAddress at_;
    bool in_cell_ = false, in_inline_ = false, in_phonetic_ = false, has_formula_ = false;
    bool collecting_ = false;
    std::string type_, formula_kind_, shared_index_;
    std::string collected_, formula_text_, value_text_, inline_text_;
};

// Throws for an id that is absent, which includes external or incomplete relationships that the
// handler skipped.
Relationship relationship_of(const std::map<std::string, Relationship>& rels, const std::string& id) {
    auto it = rels.find(id);
    if (it == rels.end()) throw BookError(workbook_part + " names the part " + id + ", which it does not define");
    return it->second;
}

}  // namespace

bool is_xlsx(const ZipContainer& zip) { return zip.has(workbook_part); }

SourceBook read_xlsx(ZipContainer& zip) {
    SourceBook book;
    WorkbookHandler workbook;
    parse_xml(zip.read(workbook_part), workbook_part, workbook);
    if (workbook.sheets.empty()) throw BookError("the workbook has no sheet");
    if (workbook.sheets.size() > max_sheets)
        throw BookError("the workbook has " + std::to_string(workbook.sheets.size()) + " sheets, more than " +
                        std::to_string(max_sheets));
    if (workbook.defined_names) note_ignored(book, "defined names and print areas");

    const std::string rels_part = "xl/_rels/workbook.xml.rels";
    RelationshipsHandler rels;
    parse_xml(zip.read(rels_part), rels_part, rels);

    // Shared by the string table and every sheet, so the limits hold for the book as a whole and
    // not for each sheet.
    CellBudget budget;
    SharedStringsHandler strings(budget);
    // A separate pass before the sheets, because map order follows the ids and says nothing about
    // which part is needed first.
    for (const auto& [id, r] : rels.by_id) {
        if (ends_with(r.type, "/sharedStrings")) {
            std::string part = resolve_target("xl/", r.target);
            parse_xml(zip.read(part), part, strings);
        } else if (ends_with(r.type, "/styles")) {
            note_ignored(book, "styles");
        } else if (ends_with(r.type, "/theme")) {
            note_ignored(book, "themes");
        }
    }

    for (const SheetEntry& entry : workbook.sheets) {
        Relationship r = relationship_of(rels.by_id, entry.relationship);
        if (!ends_with(r.type, "/worksheet")) {
            // A chart sheet or a macro sheet holds no cells to calculate.
            note_ignored(book, "chart sheets");
            // Skipped sheets leave no gap, so an index into book.sheets can differ from the
            // position in the workbook part's list.
            continue;
        }
        std::string part = resolve_target("xl/", r.target);
        SourceSheet sheet;
        sheet.name = entry.name;
        WorksheetHandler handler(sheet, strings.strings, budget, book);
        parse_xml(zip.read(part), part, handler);
        book.sheets.push_back(std::move(sheet));
    }
    // Reached when sheets were listed but none of them was a worksheet.
    if (book.sheets.empty()) throw BookError("the workbook has no worksheet");
    return book;
}

}  // namespace korvel_sheet
