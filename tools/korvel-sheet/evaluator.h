#ifndef KORVEL_SHEET_EVALUATOR_H
#define KORVEL_SHEET_EVALUATOR_H

// Calculates a workbook's formulas: Excel's operators and built-in functions
// here, the add-in's worksheet functions through the host that offers them.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "tools/korvel-sheet/workbook.h"

namespace korvel_sheet {

// Something a call of the add-in left to be said about its cell, beyond the
// value the cell shows: a warning, or an error that fails the run.
struct CallNote {
    enum class Level { warning, error };
    Level level = Level::warning;
    std::string text;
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
    // Asked after every call of a registered function, with the function, the
    // calling cell and what the cell shows (a plot's handle, as a rule): what
    // that call left to be said, in order. This is where a plot's new messages
    // from gnuplot are read. May be empty.
    std::function<std::vector<CallNote>(const std::string& registered, const CellAddress& caller,
                                        const CellValue& shown)>
        after_call;
};

// A note, and the cell whose call left it.
struct CellNote {
    CellAddress cell;
    CallNote note;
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

    // Calculates each formula cell once, in the given order, storing its value.
    // A call that the host refuses (it throws) shows #VALUE! and is reported.
    void calculate(const std::vector<CellAddress>& order);

    // The calls the host refused so far, once per cell and message.
    const std::vector<Diagnostic>& refused_calls() const { return refused_; }
    // What the calls of the add-in left to be said, in the order of the calls.
    const std::vector<CellNote>& notes() const { return notes_; }

    // The value of an expression as a cell shows it: a reference gives its
    // cell's value, a range the cell in the caller's row or column (Excel's
    // implicit intersection) or #VALUE!.
    CellValue value_of(const Expr& e, const CellAddress& caller);
    // Each cell of a range, row by row; a range too large to pass gives one #VALUE!.
    void each_cell(const CellRange& r, const std::function<bool(const CellValue&)>& visit) const;

private:
    CellValue call_builtin(const Expr& e, const CellAddress& caller);
    CellValue call_addin(const Expr& e, const std::string& registered, const CellAddress& caller);
    CellValue evaluate_chain(const Expr& e, const CellAddress& caller);
    CellValue intersect(const CellRange& r, const CellAddress& caller) const;
    ArgValue evaluate_argument(const Expr& e, const CellAddress& caller);
    ArgValue read_range(const CellRange& r) const;

    Workbook& book_;
    SheetFunctions functions_;
    std::vector<Diagnostic> refused_;
    std::vector<CellNote> notes_;
};

}  // namespace korvel_sheet

#endif
