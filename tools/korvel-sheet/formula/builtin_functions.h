#ifndef KORVEL_SHEET_BUILTIN_FUNCTIONS_H
#define KORVEL_SHEET_BUILTIN_FUNCTIONS_H

// Excel's own worksheet functions that plotting workbooks use (IF, SUM,
// TEXT, ...), in one table, with Excel's semantics and error values.

#include <functional>
#include <optional>
#include <string_view>

#include "tools/korvel-sheet/formula/cell_address.h"
#include "tools/korvel-sheet/formula/cell_value.h"

namespace korvel_sheet {

// The arguments of one call, each evaluated only when a function asks for
// it, so that IF and IFERROR calculate only the branch they take.
class CallArguments {
public:
    virtual ~CallArguments() = default;
    virtual size_t count() const = 0;
    virtual bool omitted(size_t i) const = 0;
    // The argument as one value. A range gives the cell in the calling cell's
    // row or column (Excel's implicit intersection), or #VALUE!.
    virtual CellValue value(size_t i) = 0;
    // Visits every cell of a reference or range (from_reference true), or the
    // argument's one value; stops when visit returns false.
    virtual void each_value(size_t i, const std::function<bool(const CellValue&, bool from_reference)>& visit) = 0;
    // For a reference or range: hands the numbers among its cells to take,
    // in runs, row by row, leaving out texts, truth values and empty cells
    // as SUM does, and returns the first error value met, where it stops, or
    // an empty value. Runs, not a call a cell, keep SUM over a long range
    // to a few nanoseconds a cell.
    virtual CellValue range_numbers(size_t i, const std::function<void(const double* numbers, size_t count)>& take) = 0;
    // The cells the argument names, when it is a reference or range.
    virtual std::optional<CellRange> reference(size_t i) const = 0;
    virtual CellAddress caller() const = 0;
};

struct BuiltinFunction {
    const char* name;
    int min_args;
    int max_args;
    CellValue (*call)(CallArguments& args);
    // ROW and COLUMN look at where their references are, never at the values
    // there, so those references order nothing and make no circle.
    bool reads_places_only = false;
};

// Excel's bound on the arguments of one call.
inline constexpr int max_arguments = 255;

// The built-in function of that name in any letter case, or null.
const BuiltinFunction* find_builtin(std::string_view name);

}  // namespace korvel_sheet

#endif
