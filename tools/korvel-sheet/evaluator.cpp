/*
 * Calculates the formula cells of a workbook by walking each parsed expression tree and passing
 * function calls to the host's callbacks. References are read from the values already stored in
 * the workbook, not calculated on demand, so the order given to calculate decides whether a
 * formula sees fresh inputs. Failures become error values in the cell; a call that throws is also
 * recorded in refused_, which keeps growing over repeated runs. check walks the same trees without
 * calculating anything and reports what can be known beforehand.
 */
#include "tools/korvel-sheet/evaluator.h"

#include <exception>

namespace korvel_sheet {

namespace {

// Widened before multiplying, because the cell count of a large range can exceed an int: 1048576
// rows by 16384 columns is 17179869184 cells.
long range_cells(const CellRange& r) { return long(r.rows()) * long(r.columns()); }

}  // namespace

Evaluator::Evaluator(Workbook& book, SheetFunctions functions) : book_(book), functions_(std::move(functions)) {}

std::vector<Diagnostic> Evaluator::check() const {
    std::vector<Diagnostic> found;
    for (const CellAddress& at : book_.formula_cells()) {
        // Held in a std::function so that the lambda can call itself on the arguments. Each
        // occurrence is reported, so a formula that uses an unknown name twice gives two
        // diagnostics.
        std::function<void(const Expr&)> visit = [&](const Expr& e) {
            if (e.kind == Expr::Kind::call && !functions_.find(e.text))
                found.push_back({at, "unknown function " + e.text + " (the cell shows #NAME?)"});
            if (e.kind == Expr::Kind::name)
                found.push_back({at, "unknown name " + e.text + " (the cell shows #NAME?)"});
            if (e.kind == Expr::Kind::range && range_cells(e.range) > max_range_cells)
                found.push_back({at, "the range " + range_name(e.range) + " has " + std::to_string(range_cells(e.range)) +
                                         " cells, more than " + std::to_string(max_range_cells) +
                                         " (the cell shows #VALUE!)"});
            for (const Expr& a : e.args) visit(a);
        };
        visit(*book_.cell(at)->formula);
    }
    return found;
}

// Each cell must come after the formula cells it refers to, since evaluation reads their stored
// values. Every address must hold a formula, as the cell and its formula are dereferenced
// unchecked.
void Evaluator::calculate(const std::vector<CellAddress>& order) {
    for (const CellAddress& at : order) {
        Cell* cell = book_.cell(at);
        CellValue v = evaluate(*cell->formula, at);
        // A formula that names an empty cell shows 0, as in Excel.
        if (v.kind == CellValue::Kind::empty) v = CellValue::make_number(0);
        cell->value = std::move(v);
    }
}

// A cell can show only one value, so a block or a missing argument becomes #VALUE! here.
CellValue Evaluator::evaluate(const Expr& e, const CellAddress& caller) {
    ArgValue a = evaluate_argument(e, caller);
    if (a.kind == ArgValue::Kind::scalar) return a.scalar;
    return CellValue::make_error(ErrorCode::value);
}

// Gives an expression in the form a function receives it: a scalar, a block for a range of several
// cells, or missing for an omitted argument. Calls recurse through their arguments first, and an
// error value among them is passed on to the function rather than ending the evaluation.
ArgValue Evaluator::evaluate_argument(const Expr& e, const CellAddress& caller) {
    ArgValue a;
    a.kind = ArgValue::Kind::scalar;
    switch (e.kind) {
        case Expr::Kind::omitted: a.kind = ArgValue::Kind::missing; break;
        case Expr::Kind::number: a.scalar = CellValue::make_number(e.number); break;
        case Expr::Kind::text: a.scalar = CellValue::make_text(e.text); break;
        case Expr::Kind::boolean: a.scalar = CellValue::make_boolean(e.boolean); break;
        case Expr::Kind::reference: a.scalar = book_.value(e.range.first); break;
        case Expr::Kind::range:
            // A one-cell range is a reference to that cell, and passes its value.
            if (range_cells(e.range) == 1) a.scalar = book_.value(e.range.first);
            else if (range_cells(e.range) > max_range_cells) a.scalar = CellValue::make_error(ErrorCode::value);
            else a = read_range(e.range);
            break;
        case Expr::Kind::name: a.scalar = CellValue::make_error(ErrorCode::name); break;
        case Expr::Kind::call: {
            auto registered = functions_.find(e.text);
            if (!registered) {
                a.scalar = CellValue::make_error(ErrorCode::name);
                break;
            }
            std::vector<ArgValue> args;
            args.reserve(e.args.size());
            for (const Expr& arg : e.args) args.push_back(evaluate_argument(arg, caller));
            // An exception from the host stops only this call; the cell gets an error value and
            // the remaining cells are still calculated.
            try {
                a.scalar = functions_.call(*registered, args, caller);
            } catch (const std::exception& x) {
                a.scalar = CellValue::make_error(ErrorCode::value);
                std::string message = "the call of " + *registered + " failed: " + x.what();
                bool known = false;
                // One formula may make the same failing call several times, so a message is kept
                // once per cell.
                for (const Diagnostic& d : refused_) known = known || (d.cell == caller && d.message == message);
                if (!known) refused_.push_back({caller, message});
            }
            break;
        }
    }
    return a;
}

ArgValue Evaluator::read_range(const CellRange& r) const {
    ArgValue a;
    a.kind = ArgValue::Kind::block;
    a.rows = r.rows();
    a.columns = r.columns();
    // The count was checked against max_range_cells before the call, which bounds this allocation.
    // Cells follow row by row: A1:B2 gives A1, B1, A2, B2.
    a.cells.reserve(size_t(range_cells(r)));
    for (int row = r.first.row; row <= r.last.row; ++row)
        for (int col = r.first.column; col <= r.last.column; ++col) a.cells.push_back(book_.value({row, col, r.first.sheet}));
    return a;
}

}  // namespace korvel_sheet
