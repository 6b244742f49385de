#ifndef KORVEL_SHEET_FORMULA_H
#define KORVEL_SHEET_FORMULA_H

// The formulas a workbook may hold, in Excel's syntax: numbers, "texts",
// TRUE / FALSE, references, ranges, calls of functions, parentheses and
// Excel's operators with its precedence, from the tightest:
//   :  (a range)   -  (negation)   %  (per cent)   ^   * /   + -   &   = <> < > <= >=
// ^ is left-associative as in Excel, so 2^3^2 is 64, and negation binds
// tighter than ^, so -2^2 is 4. A reference or range may name its sheet:
// Data!A1:A100, 'My data'!B2.

#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "tools/korvel-sheet/cell_address.h"
#include "tools/korvel-sheet/cell_value.h"

namespace korvel_sheet {

// The binary operators, each joining two neighbouring operands of a chain.
enum class Operator {
    add,
    subtract,
    multiply,
    divide,
    power,
    concat,
    equal,
    not_equal,
    less,
    greater,
    less_equal,
    greater_equal
};

// The operator as written ("<=").
const char* operator_text(Operator op);

struct Expr {
    enum class Kind {
        omitted,  // an empty argument, as in F(A1,,B2)
        number,
        text,
        boolean,
        error,      // an error constant, #N/A: `error`
        reference,  // one cell: `range.first`
        range,      // `range`
        call,       // `name` applied to `args`
        name,       // a name that is neither a reference nor TRUE / FALSE
        chain,      // args[0] ops[0] args[1] ops[1] ..., operators of one precedence, left to right
        negate,     // -args[0]
        percent,    // args[0] followed by `number` per-cent signs
    };
    Kind kind = Kind::omitted;
    double number = 0;
    bool boolean = false;
    ErrorCode error = ErrorCode::value;
    std::string text;  // the text constant, or the function or unknown name as written
    CellRange range;
    // The sheet a reference or range names, as written (quotes removed);
    // empty for the formula's own sheet. The workbook resolves it into
    // `range`'s sheet index.
    std::string sheet;
    std::vector<Expr> args;
    std::vector<Operator> ops;  // a chain's operators, one fewer than its operands
};

struct FormulaSyntaxError : std::runtime_error {
    FormulaSyntaxError(size_t position, const std::string& what);
    size_t position;  // 0-based offset into the formula text, "=" included
};

// Calls and parentheses nest at most this deep, as Excel's calls do.
inline constexpr int max_nesting = 64;

// Parses a formula field (it starts with "="). Throws FormulaSyntaxError.
Expr parse_formula(std::string_view formula);

// Calls on_range with the range of every reference and range in the tree.
template <class OnRange>
void for_each_range(const Expr& e, OnRange&& on_range) {
    if (e.kind == Expr::Kind::reference || e.kind == Expr::Kind::range) on_range(e.range);
    for (const Expr& a : e.args) for_each_range(a, on_range);
}

// Calls on_reference with every reference and range node, to change it.
template <class OnReference>
void for_each_reference(Expr& e, OnReference&& on_reference) {
    if (e.kind == Expr::Kind::reference || e.kind == Expr::Kind::range) on_reference(e);
    for (Expr& a : e.args) for_each_reference(a, on_reference);
}

}  // namespace korvel_sheet

#endif
