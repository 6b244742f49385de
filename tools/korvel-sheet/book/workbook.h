#ifndef KORVEL_SHEET_WORKBOOK_H
#define KORVEL_SHEET_WORKBOOK_H

// A workbook of one or more sheets. Read from CSV, it has one sheet: line r,
// field c is the cell in row r, column c. A field that begins with "=" is a
// formula; any other is a value (see read_value_field); an empty field is an
// empty cell. Read from a spreadsheet file, it has that file's sheets, cells
// and formulas.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tools/korvel-sheet/book/book_source.h"
#include "tools/korvel-sheet/formula/cell_address.h"
#include "tools/korvel-sheet/formula/cell_value.h"
#include "tools/korvel-sheet/book/csv.h"
#include "tools/korvel-sheet/formula/formula.h"
#include "tools/korvel-sheet/formula/value_field.h"

namespace korvel_sheet {

// A problem that belongs to one cell.
struct Diagnostic {
    CellAddress cell;
    std::string message;
};

// "B2: message", for a workbook of one sheet.
std::string format_diagnostic(const Diagnostic& d);

// A cell as a whole: what cell() hands out, and how a formula cell that did
// not parse, or whose result is a text, is kept. A grid keeps its other cells
// in a compact form instead (see Workbook::Slot); asking cell() for one turns
// it into a Cell for as long as the workbook lives.
struct Cell {
    std::string source;   // the field as read; a value cell's text as shown
    CellValue value;      // the constant, or the formula's latest result
    FormulaView formula;  // set for a formula cell that parsed; the workbook keeps it
    bool is_formula = false;
};

class Workbook {
public:
    // Builds the cells from CSV records, on one sheet of that name; formulas
    // that do not parse are reported in `syntax_errors` and left without a
    // formula. With decimal_comma, value fields such as 1,5 are numbers too.
    explicit Workbook(std::vector<CsvRow> rows, bool decimal_comma = false, std::string sheet_name = {});
    // The same from a CSV text, record by record as read_csv_records reads
    // it, so that the records and the grid never lie in memory side by side.
    // Throws CsvError as read_csv does.
    static Workbook from_csv(std::string_view text, char delimiter, bool decimal_comma, std::string sheet_name);
    // Builds the sheets and cells a spreadsheet file held, likewise. Throws
    // BookError when the sheets' grids are larger than max_book_cells.
    explicit Workbook(const SourceBook& book);

    int sheet_count() const { return int(sheets_.size()); }
    const std::string& sheet_name(int sheet) const { return sheets_[size_t(sheet)].name; }
    // The index of the sheet with this name, in any letter case, as Excel matches them.
    std::optional<int> find_sheet(std::string_view name) const;
    // "B7", or "Plots!B7" in a workbook of several sheets.
    std::string cell_label(const CellAddress& a) const;
    // "B7: message", or "Plots!B7: message" in a workbook of several sheets.
    std::string describe(const Diagnostic& d) const;

    const std::vector<Diagnostic>& syntax_errors() const { return syntax_errors_; }
    // The formula cells in row-major order.
    const std::vector<CellAddress>& formula_cells() const { return formula_cells_; }

    // The cell at an address, or null outside the cells the CSV defined.
    // The pointer stays good while the workbook lives, edits included.
    const Cell* cell(const CellAddress& a) const;
    Cell* cell(const CellAddress& a);
    // The value at an address; outside the grid a cell is empty.
    CellValue value(const CellAddress& a) const;
    // The formula of a formula cell that parsed; none elsewhere.
    FormulaView formula(const CellAddress& a) const;
    // Whether the cell holds a formula, parsed or not.
    bool is_formula(const CellAddress& a) const;
    // The field as read, as Cell::source has it.
    std::string source(const CellAddress& a) const;
    // Sets the latest result of a formula cell. These three leave a formula
    // cell in its compact form, where cell() would make it whole.
    void set_value(const CellAddress& a, CellValue v);
    // Calls visit with the value of each cell of a range, row by row, until
    // it returns false; cells outside the grid are empty. A range read by
    // SUM is walked here, without a copy of each value; a value visited
    // lasts only until visit returns.
    template <class Visit>
    void each_value(const CellRange& r, Visit&& visit) const;
    // The numbers among the cells of a range, row by row, handed to take in
    // runs (texts, truth values and empty cells left out, as SUM reads a
    // range); returns the first error value met, where it stops, or an empty
    // value. The loop SUM and the like spend their time in.
    CellValue range_numbers(const CellRange& r, const std::function<void(const double*, size_t)>& take) const;

    // The formula that `source` (which begins with "=") reads as in a cell
    // at `at`, its references pointed at their sheets. Throws
    // std::invalid_argument saying why when it does not parse or names a
    // sheet the workbook lacks; Excel would not take it.
    Formula formula_for(const std::string& source, const CellAddress& at) const;
    // Puts a new field into a cell, as a user types it: a formula when it
    // begins with "=", else a value read as the workbook's own fields are
    // (empty: the cell is cleared). The grid grows to hold the cell. A
    // formula's value is left for a calculation to set. Throws
    // std::invalid_argument, changing nothing, for a formula that
    // formula_for refuses or an address on no sheet.
    void edit(const CellAddress& at, const std::string& source);

    // A sheet's grid as CSV records: formulas replaced by their values, every
    // other field exactly as it was read. A sheet from a spreadsheet file
    // shows each row up to its last cell that holds something.
    std::vector<CsvRow> evaluated_rows(int sheet = 0) const;
    // The same records one at a time, so that a large grid is written out
    // without a second copy of it.
    void each_evaluated_row(int sheet, const std::function<void(const CsvRow&)>& visit) const;

private:
    // What the grid keeps of one cell, in 24 bytes: a value in place; the
    // field's text, where it must be printed as read (a CSV's), in the text
    // store; a cell that cell() handed out as a whole Cell.
    struct Slot {
        // A formula cell that parsed is a slot too, its latest result in
        // place unless it is a text: its source and nodes lie in the formula store.
        enum class Kind : unsigned char { empty, number, text, boolean, error, whole, formula };
        Kind kind = Kind::empty;
        unsigned char small = 0;   // the truth value, or the error code
        bool kept_text = false;    // the text is the field as read, or the text value
        unsigned char shown = 0;   // a formula's: the CellValue::Kind of its result
        std::uint32_t length = 0;  // of the kept text, or of the formula's source
        std::uint32_t chunk = 0;   // the kept text's or the formula's chunk, or the whole cell's index
        std::uint32_t offset = 0;  // where the kept text, or the formula's nodes, begin in the chunk
        double number = 0;
    };
    // Items in blocks of N: a store that grows without copying itself, whose
    // items never move (a Cell handed out stays where it is), in pieces that
    // reuse the memory the CSV records free.
    template <class T, size_t N>
    class Blocks {
    public:
        size_t size() const { return size_; }
        T& operator[](size_t i) { return blocks_[i / N][i % N]; }
        const T& operator[](size_t i) const { return blocks_[i / N][i % N]; }
        void push_back(T item) {
            if (size_ % N == 0) blocks_.push_back(std::make_unique<T[]>(N));
            (*this)[size_++] = std::move(item);
        }
        // Makes room for n default items before item `at`.
        void insert_empty(size_t at, size_t n) {
            for (size_t k = 0; k < n; ++k) push_back(T{});
            for (size_t i = size_; i-- > at + n;) (*this)[i] = (*this)[i - n];
            for (size_t i = at; i < at + n; ++i) (*this)[i] = T{};
        }

    private:
        std::vector<std::unique_ptr<T[]>> blocks_;
        size_t size_ = 0;
    };
    using Slots = Blocks<Slot, 4096>;
    struct Sheet {
        std::string name;
        std::vector<std::uint32_t> row_start{0};  // row r: slots [row_start[r], row_start[r + 1])
        Slots slots;
        size_t rows() const { return row_start.size() - 1; }
        size_t width(size_t row) const { return row_start[row + 1] - row_start[row]; }
    };
    Workbook() = default;
    // Appends a CSV record as the next row of the first sheet, its fields
    // moved out.
    void add_csv_record(CsvRow& record);
    // The slot of an address, or null outside the grid.
    const Slot* slot(const CellAddress& a) const;
    // Appends a cell to the last row of a sheet: a value with the field's
    // text kept or not, or a whole cell.
    void append_value(Sheet& sheet, const CellValue& v, std::string_view text, bool keep_text);
    void append_whole(Sheet& sheet, Cell cell);
    // A value slot as a value; `into` is reused, so that its text keeps its room.
    void load_value(const Slot& s, CellValue& into) const;
    std::string_view kept_text(const Slot& s) const;
    // Keeps a text in the store and returns where.
    void keep_text(Slot& s, std::string_view text);
    // Parses a formula cell's source, or reports why it cannot be
    // calculated and sets what the cell shows instead.
    std::optional<Formula> parse_cell_formula(const std::string& source, const CellAddress& at, CellValue& shown);
    // Gives a whole formula cell its parsed formula, kept in the formula store.
    void add_formula(Cell& cell, const Formula& formula);
    // A formula slot's result, other than a text.
    static void set_slot_value(Slot& s, const CellValue& v);
    // What a slot other than a number in place gives a sum: a number (into
    // x), nothing, or the error that stops it.
    enum class SlotNumber : unsigned char { none, number, error };
    SlotNumber number_in(const Slot& s, double& x) const;
    // Appends a formula cell that parsed to the last row of a sheet, as a slot.
    void append_formula(Sheet& sheet, const Formula& formula, std::string_view source);
    // Copies a formula's block, and its source when given, into the formula
    // store; `where` gets the place and the source's length.
    void keep_formula(const Formula& formula, std::string_view source, Slot& where);
    FormulaView formula_of(const Slot& s) const;
    std::string_view formula_source(const Slot& s) const;
    // Points the formula's references at their sheets; false when one names
    // no sheet of the workbook (reported).
    bool resolve_sheets(Formula& formula, const CellAddress& at, const std::string& source);

    // Mutable: handing out a cell turns its slot into a whole one.
    mutable std::vector<Sheet> sheets_;
    mutable Blocks<Cell, 256> whole_;
    std::vector<std::string> texts_;  // the text store, in chunks that never grow past their room
    // The formula store: the blocks of the formulas, side by side in chunks
    // that never move, without an allocation of its own for each. A formula
    // replaced by an edit keeps its room until the workbook goes.
    std::vector<std::unique_ptr<Term[]>> formula_chunks_;
    size_t formula_chunk_used_ = 0, formula_chunk_room_ = 0;
    bool decimal_comma_ = false;  // how the value fields were read
    std::vector<CellAddress> formula_cells_;
    std::vector<Diagnostic> syntax_errors_;
};

template <class Visit>
void Workbook::each_value(const CellRange& r, Visit&& visit) const {
    static const CellValue empty;
    if (r.first.sheet < 0 || size_t(r.first.sheet) >= sheets_.size()) return;
    const Sheet& sheet = sheets_[size_t(r.first.sheet)];
    const size_t width = size_t(r.columns());
    CellValue loaded;
    for (size_t row = size_t(r.first.row); row <= size_t(r.last.row); ++row) {
        size_t first = 0, present = 0;  // the row's slots from r.first.column on
        if (row < sheet.rows() && size_t(r.first.column) < sheet.width(row)) {
            first = sheet.row_start[row] + size_t(r.first.column);
            present = sheet.width(row) - size_t(r.first.column);
        }
        for (size_t k = 0; k < width; ++k) {
            if (k >= present) {
                if (!visit(empty)) return;
                continue;
            }
            const Slot& s = sheet.slots[first + k];
            if (s.kind == Slot::Kind::number) {
                // The common case, without a call.
                loaded.set_number(s.number);
            } else if (s.kind == Slot::Kind::whole) {
                if (!visit(whole_[s.chunk].value)) return;
                continue;
            } else {
                load_value(s, loaded);
            }
            if (!visit(static_cast<const CellValue&>(loaded))) return;
        }
    }
}

}  // namespace korvel_sheet

#endif
