#ifndef KORVEL_SHEET_EVALUATOR_H
#define KORVEL_SHEET_EVALUATOR_H

// Calculates a workbook's formulas: Excel's operators and built-in functions
// here, the add-in's worksheet functions through the host that offers them.

#include <functional>
#include <optional>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "tools/korvel-sheet/book/workbook.h"

namespace korvel_sheet {

struct BuiltinFunction;

// Something a call of the add-in left to be said about its cell, beyond the
// value the cell shows: a warning; an error that fails the run; or a detail,
// said only when asked to be verbose.
struct CallNote {
    enum class Level { warning, error, detail };
    Level level = Level::warning;
    std::string text;
};

// A note, and the cell whose call left it.
struct CellNote {
    CellAddress cell;
    CallNote note;
};

// What the evaluator needs of the add-in's host.
struct SheetFunctions {
    // The registered name a formula's function name stands for (names match in
    // any letter case), or nothing when no such function is registered.
    std::function<std::optional<std::string>(const std::string& written)> find;
    // Calls a registered function with `caller` as the calling cell and returns
    // what that cell shows.
    std::function<CellValue(const std::string& registered, const std::vector<ArgValue>& args,
                            const CellAddress& caller)>
        call;
    // Asked after every call of a registered function, with the function, its
    // arguments, the calling cell and what the cell shows (a plot's handle, as
    // a rule): what that call left to be said, in order. This is where a
    // plot's new messages from gnuplot are read. May be empty.
    std::function<std::vector<CallNote>(const std::string& registered, const std::vector<ArgValue>& args,
                                        const CellAddress& caller, const CellValue& shown)>
        after_call;
    // Asked at the end of every calculation of the workbook: waits until
    // whatever the calls set going has finished (every plot's gnuplot has
    // carried out all it was sent), and says what that left to be said, each
    // note with the cell it belongs to. May be empty.
    std::function<std::vector<CellNote>()> settle;
};

// A range passes every one of its cells; beyond this many the formula fails
// rather than exhaust memory.
inline constexpr long max_range_cells = 1048576;

class Evaluator {
public:
    Evaluator(Workbook& book, SheetFunctions functions);

    // One diagnostic per formula that calls an unknown function or names
    // something else that does not exist (the cell will show #NAME?), per
    // call of a built-in function with too few or too many arguments, and per
    // range too large to pass (both show #VALUE!).
    std::vector<Diagnostic> check() const;

    // Calculates each formula cell once, in the given order, storing its value,
    // then lets the host settle. A call that the host refuses (it throws) shows
    // #VALUE! and is reported.
    void calculate(const std::vector<CellAddress>& order);

    // The calls the host refused so far, once per cell and message.
    const std::vector<Diagnostic>& refused_calls() const { return refused_; }
    // What the calls of the add-in left to be said, in the order of the calls.
    // A note that an earlier calculation already left for the same cell is
    // not repeated, so that recalculating says each thing once.
    const std::vector<CellNote>& notes() const { return notes_; }

    // The value of an expression as a cell shows it: a reference gives its
    // cell's value, a range the cell in the caller's row or column (Excel's
    // implicit intersection) or #VALUE!.
    CellValue value_of(const Expr& e, const CellAddress& caller);
    // Each cell of a range, row by row, until visit returns false; a range
    // too large to pass gives one #VALUE!.
    template <class Visit>
    void each_cell(const CellRange& r, Visit&& visit) const {
        if (long(r.rows()) * long(r.columns()) > max_range_cells) {
            visit(CellValue::make_error(ErrorCode::value));
            return;
        }
        book_.each_value(r, visit);
    }
    // The numbers of a range in runs, as Workbook::range_numbers hands them;
    // a range too large to pass gives #VALUE!.
    CellValue range_numbers(const CellRange& r, const std::function<void(const double*, size_t)>& take) const {
        if (long(r.rows()) * long(r.columns()) > max_range_cells) return CellValue::make_error(ErrorCode::value);
        return book_.range_numbers(r, take);
    }

private:
    CellValue call_builtin(const BuiltinFunction& f, const Expr& e, const CellAddress& caller);
    CellValue call_addin(const Expr& e, const std::string& registered, const CellAddress& caller);
    CellValue evaluate_chain(const Expr& e, const CellAddress& caller);
    CellValue intersect(const CellRange& r, const CellAddress& caller) const;
    ArgValue evaluate_argument(const Expr& e, const CellAddress& caller);
    ArgValue read_range(const CellRange& r) const;
    void add_note(const CellNote& n);

    Workbook& book_;
    SheetFunctions functions_;
    std::vector<Diagnostic> refused_;
    std::vector<CellNote> notes_;
    // The notes of earlier calculations, by cell, level and text.
    std::set<std::tuple<CellAddress, int, std::string>> earlier_notes_;
    std::size_t notes_before_pass_ = 0;
};

}  // namespace korvel_sheet

#endif
