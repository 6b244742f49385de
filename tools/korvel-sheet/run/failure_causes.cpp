/*
 * Turns failed cells and raw diagnostics into messages that point at the real cause. For a cell's
 * formula, the search walks the expression tree for a failed formula cell it reads, and checks the
 * ranges of a PlotVec call for values or lengths it cannot use. Nothing is calculated here: values
 * are read from the workbook as they stand, so the formulas must have been calculated first. The
 * other two functions rewrite a message only when its wording and the data both fit, and otherwise
 * hand it back unchanged.
 */
#include "tools/korvel-sheet/run/failure_causes.h"

#include <functional>

#include "tools/korvel-sheet/run/evaluator.h"
#include "tools/korvel-sheet/formula/ignore_case.h"

namespace korvel_sheet {

namespace {

// Each factor is widened before the multiplication, because the product of two int counts can
// exceed int.
long cells_in(const CellRange& r) { return long(r.rows()) * long(r.columns()); }

// The first cell of a range (row by row) for which `stop` holds.
std::optional<CellAddress> first_in(const CellRange& r, const std::function<bool(const CellAddress&)>& stop) {
    // The evaluator does not read the cells of such a range either, so none of them can be named
    // as the cause.
    if (cells_in(r) > max_range_cells) return std::nullopt;
    for (int row = r.first.row; row <= r.last.row; ++row)
        for (int col = r.first.column; col <= r.last.column; ++col)
            if (stop({row, col, r.first.sheet})) return CellAddress{row, col, r.first.sheet};
    return std::nullopt;
}

// What in a PlotVec range cannot be written as a number: a text, TRUE or
// FALSE, and error values other than #N/A (which, as an empty cell, is a gap).
std::optional<std::string> unusable(const CellValue& v) {
    switch (v.kind()) {
        case CellValue::Kind::text: return "the text \"" + v.text() + "\"";
        case CellValue::Kind::boolean: return display_text(v);
        case CellValue::Kind::error:
            if (v.error() == ErrorCode::na) return std::nullopt;
            return display_text(v);
        default: return std::nullopt;
    }
}

// A single reference counts as a range of one cell, so callers may use range() on both kinds.
bool is_range(const Expr& e) { return e.kind() == Expr::Kind::range || e.kind() == Expr::Kind::reference; }

// Looks only at a call that is the whole formula, not at one nested in another expression. Bad
// values are reported before unequal lengths.
std::optional<std::string> plotvec_cause(const Workbook& book, const Expr& call) {
    if (call.kind() != Expr::Kind::call || !equals_ignoring_case(call.text(), "PlotVec")) return std::nullopt;
    const Expr::Args args = call.args();
    const size_t count = args.size();
    // The vectors start at the third argument, so argument i is vec(i - 1): index 2 is vec1 and
    // index 3 is vec2. Arguments that are not ranges are skipped but keep their number.
    for (size_t i = 2; i < count; ++i) {
        if (!is_range(args[i])) continue;
        std::optional<std::string> what;
        // The scan stops at the first bad cell, so `what` still describes that cell when `bad` is
        // set.
        const auto bad = first_in(args[i].range(), [&](const CellAddress& a) {
            what = unusable(book.value(a));
            return what.has_value();
        });
        if (bad) return "PlotVec: " + book.cell_label(*bad) + " holds " + *what + ", not a number";
    }
    // gnuplot's columns must be of one length.
    std::optional<CellRange> first;
    for (size_t i = 2; i < count; ++i) {
        if (!is_range(args[i])) continue;
        const CellRange r = args[i].range();
        if (!first) {
            first = r;
            continue;
        }
        // Every later range is compared with the first by cell count, not shape: A1:A4 and C1:C3
        // give m = 4 and n = 3, while A1:A4 and A1:D1 agree.
        const long n = cells_in(r), m = cells_in(*first);
        if (n != m)
            return "PlotVec: vec1 (" + range_name(*first) + ") has " + std::to_string(m) + " values and vec" +
                   std::to_string(i - 1) + " (" + range_name(r) + ") has " + std::to_string(n) + ", not the same size";
    }
    return std::nullopt;
}

// The first failed formula cell the expression reads: cells it names first,
// then the formula cells of its ranges.
std::optional<CellAddress> failed_input(const Workbook& book, const Expr& e, bool ranges,
                                        bool (*failed)(const CellValue&)) {
    // A constant cell that holds an error does not count; only formula cells can be named as
    // upstream failures.
    auto failed_formula = [&](const CellAddress& a) { return book.is_formula(a) && failed(book.value(a)); };
    // A range such as B5:B5 is treated as a plain reference, so it is checked even when `ranges`
    // is false.
    if (e.kind() == Expr::Kind::reference || (e.kind() == Expr::Kind::range && cells_in(e.range()) == 1)) {
        if (failed_formula(e.range().first)) return e.range().first;
    } else if (e.kind() == Expr::Kind::range && ranges) {
        if (auto a = first_in(e.range(), failed_formula)) return a;
    }
    // Goes depth first, left to right, so the leftmost failure in nested calls is the one
    // reported.
    for (const Expr a : e.args())
        if (auto found = failed_input(book, a, ranges, failed)) return found;
    return std::nullopt;
}

}  // namespace

std::optional<std::string> failure_cause(const Workbook& book, const CellAddress& at,
                                         bool (*failed)(const CellValue&)) {
    const FormulaView f = book.formula(at);
    if (!f) return std::nullopt;
    // The `up == at` test keeps a cell that reads itself from being named as its own cause.
    if (auto up = failed_input(book, f.root(), false, failed); up && !(*up == at))
        return "fails because " + book.cell_label(*up) + " fails";
    // Comes before the search through ranges because it says more: if A3 in A1:A4 shows #VALUE!,
    // the line tells what A3 holds, not just that it fails.
    if (auto why = plotvec_cause(book, f.root())) return why;
    if (auto up = failed_input(book, f.root(), true, failed); up && !(*up == at))
        return "fails because " + book.cell_label(*up) + " fails";
    return std::nullopt;
}

std::string agreeing_with_grid(const Workbook& book, const Diagnostic& d) {
    static const std::string name_shown = " (the cell shows #NAME?)";
    const std::string& m = d.message;
    // The length test must come first: for a shorter message the unsigned subtraction would wrap
    // and compare would throw.
    if (m.size() < name_shown.size() || m.compare(m.size() - name_shown.size(), name_shown.size(), name_shown) != 0)
        return m;
    if (book.cell(d.cell) == nullptr) return m;
    const std::string shown = display_text(book.value(d.cell));
    if (shown == "#NAME?") return m;
    return m.substr(0, m.size() - name_shown.size()) + " (it gives #NAME?, and the cell shows " + shown + ")";
}

std::string csv_error_hint(const std::string& message, const std::string& text, int line) {
    static const std::string doubled = "(a quote inside a quoted field is written twice)";
    const size_t at = message.find(doubled);
    if (at == std::string::npos || line < 1) return message;
    size_t begin = 0;
    for (int i = 1; i < line && begin != std::string::npos; ++i) {
        begin = text.find('\n', begin);
        if (begin != std::string::npos) ++begin;
    }
    if (begin == std::string::npos) return message;
    const std::string record = text.substr(begin, text.find('\n', begin) - begin);
    // An unquoted field that begins a formula: its own commas and quotes
    // split it, so the quote the reader stumbled on is the formula's.
    bool formula = record.rfind("=", 0) == 0;
    // Catches a formula in a later field, as in `1,=PlotCommand(B1,"plot sin(x)")`, where ",="
    // matches.
    for (const char separator : {',', ';', '\t'})
        formula = formula || record.find(std::string(1, separator) + "=") != std::string::npos;
    if (!formula) return message;
    return message.substr(0, at) +
           "(quote the whole formula, and write each quote inside it twice: "
           "\"=PlotCommand(B1,\"\"plot sin(x)\"\")\")" +
           message.substr(at + doubled.size());
}

}  // namespace korvel_sheet
