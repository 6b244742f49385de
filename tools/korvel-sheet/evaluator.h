#ifndef KORVEL_SHEET_EVALUATOR_H
#define KORVEL_SHEET_EVALUATOR_H

// Calculates a workbook's formulas through the worksheet functions a host offers.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "tools/korvel-sheet/workbook.h"

namespace korvel_sheet {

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
};

// A range passes every one of its cells; beyond this many the formula fails
// rather than exhaust memory.
inline constexpr long max_range_cells = 1048576;

class Evaluator {
public:
    Evaluator(Workbook& book, SheetFunctions functions);

    // One diagnostic per formula that calls an unknown function or names
    // something else that does not exist (the cell will show #NAME?), and per
    // range too large to pass (the cell will show #VALUE!).
    std::vector<Diagnostic> check() const;

    // Calculates each formula cell once, in the given order, storing its value.
    // A call that the host refuses (it throws) shows #VALUE! and is reported.
    void calculate(const std::vector<CellAddress>& order);

    // The calls the host refused so far, once per cell and message.
    const std::vector<Diagnostic>& refused_calls() const { return refused_; }

private:
    CellValue evaluate(const Expr& e, const CellAddress& caller);
    ArgValue evaluate_argument(const Expr& e, const CellAddress& caller);
    ArgValue read_range(const CellRange& r) const;

    Workbook& book_;
    SheetFunctions functions_;
    std::vector<Diagnostic> refused_;
};

}  // namespace korvel_sheet

#endif
