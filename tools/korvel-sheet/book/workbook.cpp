/*
 * Stores a workbook's cells compactly, and reads, edits and writes out their values. A sheet is
 * one run of slots, row after row, with row_start marking where each row begins; a slot holds a
 * small value itself, or its chunk points into texts_, formula_chunks_ or whole_, as its kind
 * says. The constructors and from_csv fill the grid and list the parsed formulas in
 * formula_cells_; results are put in through set_value, and range_numbers and each_evaluated_row
 * read the grid in order. A slot that cannot hold its cell, or that cell() is asked for, becomes a
 * Cell in whole_ and stays one.
 */
#include "tools/korvel-sheet/book/workbook.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

#include "tools/korvel-sheet/book/book_error.h"
#include "tools/korvel-sheet/formula/ignore_case.h"

namespace korvel_sheet {

std::string format_diagnostic(const Diagnostic& d) { return cell_name(d.cell) + ": " + d.message; }

namespace {

// Texts are kept in chunks of this much room, or one of their own when longer.
constexpr size_t text_chunk = size_t(64) << 10;

}  // namespace

void Workbook::keep_text(Slot& s, std::string_view text) {
    // A text is kept in one piece, so one that does not fit the last chunk opens a new chunk, and
    // the room left in the old one stays unused. Reserving up front means that appending does not
    // move the characters already there.
    if (texts_.empty() || texts_.back().capacity() - texts_.back().size() < text.size()) {
        texts_.emplace_back();
        texts_.back().reserve(std::max(text_chunk, text.size()));
    }
    s.kept_text = true;
    s.chunk = std::uint32_t(texts_.size() - 1);
    s.offset = std::uint32_t(texts_.back().size());
    s.length = std::uint32_t(text.size());
    texts_.back().append(text);
}

std::string_view Workbook::kept_text(const Slot& s) const {
    // An empty text is not kept at all and comes back as an empty view, so a text slot without
    // this flag holds "".
    if (!s.kept_text) return {};
    return std::string_view(texts_[s.chunk].data() + s.offset, s.length);
}

// Adds one slot at the end of the sheet's last row, which the caller must have opened by repeating
// row_start.back(). For CSV, `keep` stores the field as written next to its value: "1.50" is the
// number 1.5 and still prints as "1.50".
void Workbook::append_value(Sheet& sheet, const CellValue& v, std::string_view text, bool keep) {
    Slot s;
    switch (v.kind()) {
        case CellValue::Kind::empty: s.kind = Slot::Kind::empty; break;
        case CellValue::Kind::number:
            s.kind = Slot::Kind::number;
            s.number = v.number();
            break;
        case CellValue::Kind::boolean:
            s.kind = Slot::Kind::boolean;
            s.small = v.boolean() ? 1 : 0;
            break;
        case CellValue::Kind::error:
            s.kind = Slot::Kind::error;
            s.small = static_cast<unsigned char>(v.error());
            break;
        case CellValue::Kind::text:
            // The text is the value; read from CSV, also the field as read.
            s.kind = Slot::Kind::text;
            // Without its characters the slot would have no value, so they are kept even when the
            // caller asks for none.
            keep = true;
            text = v.text();
            break;
    }
    if (keep && !text.empty()) keep_text(s, text);
    sheet.slots.push_back(s);
    // The last entry of row_start is the end of the open row; it moves with each slot added, so
    // width() and the next row's start are right at once.
    ++sheet.row_start.back();
}

// For cells a slot cannot describe, such as a formula that did not parse or one with a text
// result. Here chunk is an index into whole_, not into the text chunks.
void Workbook::append_whole(Sheet& sheet, Cell cell) {
    Slot s;
    s.kind = Slot::Kind::whole;
    s.chunk = std::uint32_t(whole_.size());
    whole_.push_back(std::move(cell));
    sheet.slots.push_back(s);
    ++sheet.row_start.back();
}

// Fills a value the caller owns, so that a loop over many cells can use the same one again.
void Workbook::load_value(const Slot& s, CellValue& into) const {
    switch (s.kind) {
        case Slot::Kind::empty: into.clear(); break;
        case Slot::Kind::number: into.set_number(s.number); break;
        case Slot::Kind::boolean: into = CellValue::make_boolean(s.small != 0); break;
        case Slot::Kind::error: into = CellValue::make_error(static_cast<ErrorCode>(s.small)); break;
        case Slot::Kind::text: into.set_text(kept_text(s)); break;
        case Slot::Kind::formula:
            // A formula's text result lives in a whole cell, never here.
            switch (static_cast<CellValue::Kind>(s.shown)) {
                case CellValue::Kind::number: into.set_number(s.number); break;
                case CellValue::Kind::boolean: into = CellValue::make_boolean(s.small != 0); break;
                case CellValue::Kind::error: into = CellValue::make_error(static_cast<ErrorCode>(s.small)); break;
                // Reached while shown is still empty, that is, before a formula has a result.
                default: into.clear(); break;
            }
            break;
        case Slot::Kind::whole: into = whole_[s.chunk].value; break;
    }
}

Workbook::Workbook(std::vector<CsvRow> rows, bool decimal_comma, std::string sheet_name)
    : decimal_comma_(decimal_comma) {
    sheets_.resize(1);
    sheets_[0].name = std::move(sheet_name);
    // One entry more than there are rows: the last one closes the last row.
    sheets_[0].row_start.reserve(rows.size() + 1);
    for (CsvRow& record : rows) {
        add_csv_record(record);
        // Each record goes once its cells are made: the records and the
        // grid are never both whole.
        CsvRow().swap(record);
    }
}

Workbook Workbook::from_csv(std::string_view text, char delimiter, bool decimal_comma, std::string sheet_name) {
    Workbook book;
    book.decimal_comma_ = decimal_comma;
    book.sheets_.resize(1);
    book.sheets_[0].name = std::move(sheet_name);
    // Each record goes into the grid as it is read, so the text's records are not held in a list
    // beside the grid.
    read_csv_records(text, delimiter, [&](CsvRow& record) { book.add_csv_record(record); });
    // The list grew by doubling; it lives as long as the book.
    book.formula_cells_.shrink_to_fit();
    return book;
}

// Appends a record as the next row of the first sheet. Formulas are met in row-major order, so
// formula_cells_ comes out sorted, as edit needs it.
void Workbook::add_csv_record(CsvRow& record) {
    Sheet& sheet = sheets_[0];
    // Taken before the row is opened, so it is the new row's own index.
    const size_t r = sheet.rows();
    sheet.row_start.push_back(sheet.row_start.back());
    for (size_t c = 0; c < record.size(); ++c) {
        std::string& field = record[c];
        if (field.empty() || field[0] != '=') {
            // An empty field still takes a slot; otherwise the cells after it would move one
            // column to the left.
            append_value(sheet, field.empty() ? CellValue{} : read_value_field(field, decimal_comma_), field, true);
            continue;
        }
        Cell cell;
        cell.is_formula = true;
        // A formula beyond the sheet's bounds is not parsed: it is reported, and its source is
        // kept with an empty value.
        if (r >= size_t(max_rows) || c >= size_t(max_columns)) {
            syntax_errors_.push_back({{int(r), int(c)}, "the formula lies outside the sheet"});
        } else if (std::optional<Formula> f = parse_cell_formula(field, {int(r), int(c)}, cell.value)) {
            append_formula(sheet, *f, field);
            formula_cells_.push_back({int(r), int(c)});
            continue;
        }
        // Reached when there is no usable formula. The cell keeps its source for display and
        // editing, with the error parse_cell_formula put in its value, and is not listed for
        // calculation.
        cell.source = std::move(field);
        append_whole(sheet, std::move(cell));
    }
}

Workbook::Workbook(const SourceBook& book) {
    // Every sheet is named before the first formula is parsed, so that each can name any.
    sheets_.resize(book.sheets.size());
    for (size_t s = 0; s < book.sheets.size(); ++s) sheets_[s].name = book.sheets[s].name;
    for (size_t s = 0; s < book.sheets.size(); ++s) {
        const SourceSheet& source = book.sheets[s];
        Sheet& sheet = sheets_[s];
        // Rows are stored up to their last cell, so the grid costs what the
        // cells span, not what the sheet could hold: bound that span.
        std::vector<int> widths;
        // Finds each row's width from its last cell. Cells at A1 and at column 10000 of row 2 make
        // widths 1 and 10000, a span of 10001 places for two cells; rows between cells have width
        // 0.
        for (const SourceCell& c : source.cells) {
            if (size_t(c.at.row) >= widths.size()) widths.resize(size_t(c.at.row) + 1, 0);
            widths[size_t(c.at.row)] = std::max(widths[size_t(c.at.row)], c.at.column + 1);
        }
        size_t span = 0;
        for (int w : widths) span += size_t(w);
        // Checked before the grid of pointers is made, since that grid already takes one place for
        // each position of the span.
        if (span > max_book_cells)
            throw BookError("sheet " + source.name + " spreads its cells over " + std::to_string(span) +
                            " places of its grid, more than the " + std::to_string(max_book_cells) +
                            " korvel-sheet lays out");
        // The cells come in no order: place each by its row and column.
        std::vector<std::vector<const SourceCell*>> grid(widths.size());
        for (size_t r = 0; r < widths.size(); ++r) grid[r].resize(size_t(widths[r]), nullptr);
        // Of two cells with the same address, the later one in the list stands. The pointers lead
        // into the source book, which must live until the loop below is done.
        for (const SourceCell& c : source.cells) grid[size_t(c.at.row)][size_t(c.at.column)] = &c;
        for (const auto& row : grid) {
            sheet.row_start.push_back(sheet.row_start.back());
            for (const SourceCell* c : row) {
                // Positions with no cell become empty slots, which keeps the columns of a row in
                // step.
                if (c == nullptr || !c->is_formula) {
                    // A spreadsheet file's value is shown as its value is: no text kept.
                    append_value(sheet, c ? c->value : CellValue{}, {}, false);
                    continue;
                }
                // The value the file stored stands until the formula is calculated.
                const CellAddress at{int(sheet.rows() - 1), int(sheet.width(sheet.rows() - 1)), int(s)};
                Cell cell;
                cell.is_formula = true;
                cell.value = c->value;
                // On failure cell.value becomes the error; on success it keeps the value stored in
                // the file.
                std::optional<Formula> f = parse_cell_formula(c->formula, at, cell.value);
                if (f) formula_cells_.push_back(at);
                // A formula whose stored value is text cannot stay in a slot, which has no place
                // for both its nodes and a text result.
                if (f && c->value.kind() != CellValue::Kind::text) {
                    append_formula(sheet, *f, c->formula);
                    // append_formula leaves the value empty, so the stored one is put in after it.
                    set_slot_value(sheet.slots[sheet.slots.size() - 1], c->value);
                    continue;
                }
                // Gives the whole cell a view of the kept nodes. Without a parsed formula the cell
                // has just its source and the error.
                if (f) add_formula(cell, *f);
                cell.source = c->formula;
                append_whole(sheet, std::move(cell));
            }
        }
    }
}

// The loaders' way to parse: a bad formula is noted in syntax_errors_ and the load goes on. Bad
// syntax shows the name error, an unknown sheet the reference error; `shown` is left alone on
// success.
std::optional<Formula> Workbook::parse_cell_formula(const std::string& source, const CellAddress& at,
                                                    CellValue& shown) {
    try {
        Formula formula = parse_formula(source);
        if (!resolve_sheets(formula, at, source)) {
            shown = CellValue::make_error(ErrorCode::ref);
            return std::nullopt;
        }
        return formula;
    } catch (const FormulaSyntaxError& e) {
        syntax_errors_.push_back({at, std::string("syntax error in ") + source + ": " + e.what()});
        shown = CellValue::make_error(ErrorCode::name);
        return std::nullopt;
    }
}

// Passes no source, because a whole cell keeps its own as a string.
void Workbook::add_formula(Cell& cell, const Formula& formula) {
    Slot where;
    keep_formula(formula, {}, where);
    cell.formula = formula_of(where);
}

// The slot starts with an empty value; set_slot_value fills it once there is a result.
void Workbook::append_formula(Sheet& sheet, const Formula& formula, std::string_view source) {
    Slot s;
    s.kind = Slot::Kind::formula;
    s.shown = static_cast<unsigned char>(CellValue::Kind::empty);
    keep_formula(formula, source, s);
    sheet.slots.push_back(s);
    ++sheet.row_start.back();
}

namespace {

// Rounds up: one byte more than a whole number of Terms takes one Term more, so the nodes that
// follow begin at a Term boundary.
size_t terms_for(size_t bytes) { return (bytes + sizeof(Term) - 1) / sizeof(Term); }

}  // namespace

// A formula's source, where it has one, goes just before its nodes, so that
// the slot finds both through one place and the source's length.
void Workbook::keep_formula(const Formula& formula, std::string_view source, Slot& where) {
    constexpr size_t chunk_terms = 4096;
    // With 100 terms used, a source that fills 2 terms and a block of 5 take 100 to 106: the
    // offset is 102, where the nodes begin, and 107 are used afterwards.
    const size_t before = terms_for(source.size()), n = before + formula.block_size();
    if (formula_chunk_room_ - formula_chunk_used_ < n) {
        // A formula larger than the usual chunk gets one of its own size, so a block is not split.
        // Chunks stay where they are as the list grows, which keeps the views that cells hold
        // good.
        formula_chunk_room_ = std::max(n, chunk_terms);
        formula_chunks_.push_back(std::make_unique<Term[]>(formula_chunk_room_));
        formula_chunk_used_ = 0;
    }
    Term* kept = formula_chunks_.back().get() + formula_chunk_used_;
    if (!source.empty()) {  // an edited cell keeps its own source, and passes none
        std::memcpy(static_cast<void*>(kept), source.data(), source.size());
    }
    std::copy(formula.block(), formula.block() + formula.block_size(), kept + before);
    where.chunk = std::uint32_t(formula_chunks_.size() - 1);
    where.offset = std::uint32_t(formula_chunk_used_ + before);
    where.length = std::uint32_t(source.size());
    formula_chunk_used_ += n;
}

// The view points into the chunk and copies nothing, so it lasts no longer than the workbook.
FormulaView Workbook::formula_of(const Slot& s) const { return FormulaView(formula_chunks_[s.chunk].get() + s.offset); }

std::string_view Workbook::formula_source(const Slot& s) const {
    // Steps back from the nodes by the terms that keep_formula put before them, worked out from
    // the same length.
    const Term* terms = formula_chunks_[s.chunk].get() + s.offset;
    return std::string_view(reinterpret_cast<const char*>(terms - terms_for(s.length)), s.length);
}

// Replaces the sheet names written in a formula by indexes. An empty name means the formula's own
// sheet; an unknown one is reported with the cell and the source.
bool Workbook::resolve_sheets(Formula& formula, const CellAddress& at, const std::string& source) {
    return formula.point_sheets([&](std::string_view written) -> std::optional<int> {
        if (written.empty()) return at.sheet;
        auto found = find_sheet(written);
        if (!found) syntax_errors_.push_back({at, "no sheet named " + std::string(written) + " in " + source});
        return found;
    });
}

// The editing counterpart of parse_cell_formula: it throws instead of recording a diagnostic, so a
// formula that is refused leaves none behind.
Formula Workbook::formula_for(const std::string& source, const CellAddress& at) const {
    Formula formula;
    try {
        formula = parse_formula(source);
    } catch (const FormulaSyntaxError& e) {
        throw std::invalid_argument("syntax error in " + source + ": " + e.what());
    }
    formula.point_sheets([&](std::string_view written) -> std::optional<int> {
        if (written.empty()) return at.sheet;
        auto found = find_sheet(written);
        if (!found) throw std::invalid_argument("no sheet named " + std::string(written) + " in " + source);
        return found;
    });
    return formula;
}

// Replaces one cell by what was typed. The new cell is built in full before the grid is touched,
// so a refused formula leaves the sheet as it was. Its formula starts with an empty value.
void Workbook::edit(const CellAddress& at, const std::string& source) {
    if (at.sheet < 0 || size_t(at.sheet) >= sheets_.size() || at.row < 0 || at.row >= max_rows || at.column < 0 ||
        at.column >= max_columns)
        throw std::invalid_argument("no such cell");
    // Built apart from the grid, as formula_for may throw.
    Cell edited;
    edited.source = source;
    if (!source.empty() && source[0] == '=') {
        edited.is_formula = true;
        Slot where;
        keep_formula(formula_for(source, at), {}, where);
        edited.formula = formula_of(where);
    } else if (!source.empty()) {
        edited.value = read_value_field(source, decimal_comma_);
    }
    Sheet& sheet = sheets_[size_t(at.sheet)];
    while (sheet.rows() <= size_t(at.row)) sheet.row_start.push_back(sheet.row_start.back());
    const size_t row = size_t(at.row);
    if (sheet.width(row) <= size_t(at.column)) {
        // A row of width 2 edited at column index 4 needs 3 more slots. They go in at the row's
        // end, and the start of each later row moves on by 3.
        const size_t more = size_t(at.column) + 1 - sheet.width(row);
        sheet.slots.insert_empty(sheet.row_start[row + 1], more);
        for (size_t r = row + 1; r < sheet.row_start.size(); ++r) sheet.row_start[r] += std::uint32_t(more);
    }
    // The cell is kept whole, so that a pointer cell() gave stays good.
    Cell& cell = *this->cell(at);
    // formula_cells_ stays in row-major order, sheet by sheet.
    const auto place = std::lower_bound(formula_cells_.begin(), formula_cells_.end(), at);
    // lower_bound relies on the sorted order that the loaders produce and the insertion below
    // keeps.
    const bool listed = place != formula_cells_.end() && *place == at;
    // The list follows the cell: a new formula enters at its sorted place, a cell that no longer
    // has one leaves, and a formula replacing another changes nothing.
    if (edited.formula && !listed) formula_cells_.insert(place, at);
    if (!edited.formula && listed) formula_cells_.erase(place);
    cell = std::move(edited);
}

// Sheet names are compared without regard to case, and the first match wins.
std::optional<int> Workbook::find_sheet(std::string_view name) const {
    for (size_t s = 0; s < sheets_.size(); ++s)
        if (equals_ignoring_case(sheets_[s].name, name)) return int(s);
    return std::nullopt;
}

std::string Workbook::cell_label(const CellAddress& a) const {
    // With a single sheet its name would add nothing, so the label is just the cell's name.
    if (sheets_.size() < 2 || a.sheet < 0 || size_t(a.sheet) >= sheets_.size()) return cell_name(a);
    return sheets_[size_t(a.sheet)].name + "!" + cell_name(a);
}

std::string Workbook::describe(const Diagnostic& d) const { return cell_label(d.cell) + ": " + d.message; }

// The one place where an address becomes a slot. nullptr means nothing is stored there, which
// includes places inside the sheet but past the row's last stored cell.
const Workbook::Slot* Workbook::slot(const CellAddress& a) const {
    if (a.sheet < 0 || size_t(a.sheet) >= sheets_.size()) return nullptr;
    const Sheet& sheet = sheets_[size_t(a.sheet)];
    if (a.row < 0 || size_t(a.row) >= sheet.rows()) return nullptr;
    if (a.column < 0 || size_t(a.column) >= sheet.width(size_t(a.row))) return nullptr;
    return &sheet.slots[sheet.row_start[size_t(a.row)] + size_t(a.column)];
}

// Turns the slot into a whole cell the first time it is asked for, and returns that same cell from
// then on. Though const, it rewrites the slot and adds to whole_, so threads must not call it at
// the same time; value(), formula() and source() read a slot without converting it.
const Cell* Workbook::cell(const CellAddress& a) const {
    Slot* s = const_cast<Slot*>(slot(a));
    if (s == nullptr) return nullptr;
    if (s->kind != Slot::Kind::whole) {
        Cell whole;
        // The value, formula and source must be read out before the slot is cleared below, since
        // they are found through its fields.
        load_value(*s, whole.value);
        if (s->kind == Slot::Kind::formula) {
            whole.source = std::string(formula_source(*s));
            whole.formula = formula_of(*s);
            whole.is_formula = true;
        } else {
            // A value from a spreadsheet file has no text kept, so its source is how the value is
            // displayed.
            whole.source = s->kept_text ? std::string(kept_text(*s)) : display_text(whole.value);
        }
        *s = Slot{};
        s->kind = Slot::Kind::whole;
        s->chunk = std::uint32_t(whole_.size());
        whole_.push_back(std::move(whole));
    }
    return &whole_[s->chunk];
}

Cell* Workbook::cell(const CellAddress& a) { return const_cast<Cell*>(static_cast<const Workbook*>(this)->cell(a)); }

CellValue Workbook::value(const CellAddress& a) const {
    CellValue v;
    // A place that holds nothing gives an empty value, not an error.
    if (const Slot* s = slot(a)) load_value(*s, v);
    return v;
}

FormulaView Workbook::formula(const CellAddress& a) const {
    const Slot* s = slot(a);
    if (s == nullptr) return {};
    if (s->kind == Slot::Kind::formula) return formula_of(*s);
    if (s->kind == Slot::Kind::whole) return whole_[s->chunk].formula;
    return {};
}

bool Workbook::is_formula(const CellAddress& a) const {
    const Slot* s = slot(a);
    // True also for a formula that failed to parse, for which formula() gives an empty view.
    return s != nullptr &&
           (s->kind == Slot::Kind::formula || (s->kind == Slot::Kind::whole && whole_[s->chunk].is_formula));
}

std::string Workbook::source(const CellAddress& a) const {
    const Slot* s = slot(a);
    if (s == nullptr) return {};
    switch (s->kind) {
        case Slot::Kind::formula: return std::string(formula_source(*s));
        case Slot::Kind::whole: return whole_[s->chunk].source;
        default: break;
    }
    // The text as written comes before the display form, so a CSV field "1.50" is given back
    // unchanged.
    if (s->kept_text) return std::string(kept_text(*s));
    CellValue v;
    load_value(*s, v);
    return display_text(v);
}

// Stores a result. A text turns a formula's slot into a whole cell, and later results, numbers
// too, then go to that cell. An address with nothing stored is passed over.
void Workbook::set_value(const CellAddress& a, CellValue v) {
    Slot* s = const_cast<Slot*>(slot(a));
    if (s == nullptr) return;
    // A text result is rare, and is kept in a whole cell.
    if (s->kind == Slot::Kind::formula && v.kind() != CellValue::Kind::text) {
        set_slot_value(*s, v);
        return;
    }
    cell(a)->value = std::move(v);
}

// For formula slots, with any value but a text, which would be lost here. `small` holds either the
// boolean or the error code, and `shown` says which.
void Workbook::set_slot_value(Slot& s, const CellValue& v) {
    s.shown = static_cast<unsigned char>(v.kind());
    s.number = v.number();
    s.small = v.kind() == CellValue::Kind::boolean ? (v.boolean() ? 1 : 0) : static_cast<unsigned char>(v.error());
}

// Sorts a slot into number, error or neither for range_numbers, which has already dealt with
// numbers held in the slot itself and has set x to s.number. x is written here just for a number
// in a whole cell.
Workbook::SlotNumber Workbook::number_in(const Slot& s, double& x) const {
    if (s.kind == Slot::Kind::whole) {
        const CellValue& v = whole_[s.chunk].value;
        if (v.kind() == CellValue::Kind::error) return SlotNumber::error;
        if (v.kind() != CellValue::Kind::number) return SlotNumber::none;
        x = v.number();
        return SlotNumber::number;
    }
    const bool formula = s.kind == Slot::Kind::formula;
    if (s.kind == Slot::Kind::error || (formula && s.shown == std::uint8_t(CellValue::Kind::error)))
        return SlotNumber::error;
    return formula && s.shown == std::uint8_t(CellValue::Kind::number) ? SlotNumber::number : SlotNumber::none;
}

// Hands a range's numbers to `take` row by row in runs of up to 256, so 300 numbers come as 256
// and 44. Empty cells, texts and booleans are passed over. The first error ends the reading and is
// returned; an empty value means there was none.
CellValue Workbook::range_numbers(const CellRange& r, const std::function<void(const double*, size_t)>& take) const {
    if (r.first.sheet < 0 || size_t(r.first.sheet) >= sheets_.size()) return {};
    const Sheet& sheet = sheets_[size_t(r.first.sheet)];
    double run[256];
    size_t n = 0;
    const size_t from = size_t(r.first.column), width = size_t(r.columns());
    // Rows past the last stored one hold nothing, so a range over whole columns costs no more than
    // the rows there are.
    const size_t rows_end = std::min(size_t(r.last.row) + 1, sheet.rows());
    for (size_t row = size_t(r.first.row); row < rows_end; ++row) {
        const size_t begin = sheet.row_start[row] + from;
        // Cut off at the row's own end. If a row's slots are 10 and 11 and the range begins at
        // column index 3, begin is 13 and end 12, and nothing is read from the next row.
        const size_t end = std::min(size_t(sheet.row_start[row + 1]), begin + width);
        for (size_t i = begin; i < end; ++i) {
            const Slot& s = sheet.slots[i];
            double x = s.number;
            // The common cases, a number or a formula's number in place,
            // apart; the error that stops the reading is made outside the loop.
            const bool in_place = s.kind == Slot::Kind::number ||
                                  (s.kind == Slot::Kind::formula && s.shown == std::uint8_t(CellValue::Kind::number));
            if (!in_place) {
                const SlotNumber found = number_in(s, x);
                if (found == SlotNumber::none) continue;
                if (found == SlotNumber::error) {
                    // The numbers before the error are still handed over, so `take` may have been
                    // called even when an error is returned.
                    if (n > 0) take(run, n);
                    return s.kind == Slot::Kind::whole ? whole_[s.chunk].value
                                                       : CellValue::make_error(static_cast<ErrorCode>(s.small));
                }
            }
            run[n++] = x;
            // The run is emptied as soon as it is full, so there is room for the next number.
            if (n == sizeof run / sizeof run[0]) {
                take(run, n);
                n = 0;
            }
        }
    }
    // Hands over the last, partly filled run.
    if (n > 0) take(run, n);
    return {};
}

std::vector<CsvRow> Workbook::evaluated_rows(int sheet) const {
    std::vector<CsvRow> out;
    // The row is copied because each_evaluated_row uses one record for all of them.
    each_evaluated_row(sheet, [&](const CsvRow& row) { out.push_back(row); });
    return out;
}

// Visits the rows from first to last as text, each as wide as its stored cells. `sheet` must be
// the index of an existing sheet, and `visit` must copy what it wants to keep, since the record is
// filled again for the next row.
void Workbook::each_evaluated_row(int sheet, const std::function<void(const CsvRow&)>& visit) const {
    const Sheet& grid = sheets_[size_t(sheet)];
    CsvRow record;
    CellValue v;
    for (size_t r = 0; r < grid.rows(); ++r) {
        record.clear();
        for (size_t c = 0; c < grid.width(r); ++c) {
            const Slot& s = grid.slots[grid.row_start[r] + c];
            if (s.kind == Slot::Kind::whole) {
                const Cell& whole = whole_[s.chunk];
                // A formula shows its result; another whole cell shows its source, which is the
                // text as it was read or typed.
                record.push_back(whole.is_formula ? display_text(whole.value) : whole.source);
            } else if (s.kept_text) {
                record.emplace_back(kept_text(s));
            } else {
                // What remains is a formula in its slot, or a value without kept text, and both
                // are shown from the value.
                load_value(s, v);
                record.push_back(display_text(v));
            }
        }
        visit(record);
    }
}

}  // namespace korvel_sheet
