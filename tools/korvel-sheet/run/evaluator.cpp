/*
 * Turns the formulas of a workbook into values by walking each formula's expression tree, cell
 * after cell. A reference reads the value stored in the workbook and does not evaluate the cell it
 * names, so the caller must give an order in which cells come after those they read. Built-in
 * functions pull their arguments lazily through an adapter, while add-in functions get theirs
 * evaluated beforehand. Wrong arguments, unknown names and failed add-in calls become error
 * values, so the calculation goes on. Along the way it gathers notes and refused calls, which
 * outlast one pass and are kept from repeating.
 */
#include "tools/korvel-sheet/run/evaluator.h"

#include <exception>

#include "tools/korvel-sheet/formula/builtin_functions.h"
#include "tools/korvel-sheet/formula/value_rules.h"

namespace korvel_sheet {

namespace {

// Widened before multiplying: 1,048,576 rows by 16,384 columns make 17,179,869,184 cells, too many
// for a 32-bit int.
long range_cells(const CellRange& r) { return long(r.rows()) * long(r.columns()); }

// A call's arguments for a built-in function, evaluated as it asks for them.
class ExprArguments : public CallArguments {
public:
    ExprArguments(Evaluator& evaluator, Expr::Args args, const CellAddress& caller)
        : evaluator_(evaluator), args_(args), count_(args.size()), caller_(caller) {}

    size_t count() const override { return count_; }
    bool omitted(size_t i) const override { return args_[i].kind() == Expr::Kind::omitted; }
    // Nothing is cached: asking twice evaluates twice, with any add-in call inside, and an
    // argument that is not asked for is not evaluated.
    CellValue value(size_t i) override { return omitted(i) ? CellValue{} : evaluator_.value_of(args_[i], caller_); }
    // The flag given to visit tells cell contents from direct values: in a call with A1:A3 and 5,
    // the cells come with true and the 5 with false. For a direct value there is nothing left to
    // stop, so visit's answer is ignored.
    void each_value(size_t i, const std::function<bool(const CellValue&, bool)>& visit) override {
        if (auto r = reference(i)) {
            evaluator_.each_cell(*r, [&](const CellValue& v) { return visit(v, true); });
            return;
        }
        visit(value(i), false);
    }
    // Only for an argument for which reference(i) gives a range.
    CellValue range_numbers(size_t i, const std::function<void(const double*, size_t)>& take) override {
        return evaluator_.range_numbers(*reference(i), take);
    }
    // Judged from the expression's form without evaluating it: A1 gives a range, A1+0 gives
    // nothing.
    std::optional<CellRange> reference(size_t i) const override {
        const Expr e = args_[i];
        if (e.kind() == Expr::Kind::reference || e.kind() == Expr::Kind::range) return e.range();
        return std::nullopt;
    }
    CellAddress caller() const override { return caller_; }

private:
    Evaluator& evaluator_;
    Expr::Args args_;
    size_t count_;
    CellAddress caller_;
};

// Limits 1 and 1 give "1 argument", 2 and 3 give "2 to 3 arguments"; an upper limit of
// max_arguments counts as open and gives "at least 2 arguments".
std::string argument_count_text(const BuiltinFunction& f) {
    if (f.min_args == f.max_args) return std::to_string(f.min_args) + (f.min_args == 1 ? " argument" : " arguments");
    if (f.max_args == max_arguments)
        return "at least " + std::to_string(f.min_args) + (f.min_args == 1 ? " argument" : " arguments");
    return std::to_string(f.min_args) + " to " + std::to_string(f.max_args) + " arguments";
}

// Shared by check and call_builtin, so that the diagnostic and the #VALUE! in the cell agree.
bool arity_fits(const BuiltinFunction& f, size_t count) {
    return count >= size_t(f.min_args) && count <= size_t(f.max_args);
}

}  // namespace

Evaluator::Evaluator(Workbook& book, SheetFunctions functions) : book_(book), functions_(std::move(functions)) {}

// Looks at the whole tree without calculating, so it also reports calls in arguments that a
// built-in may not ask for. One formula can give several diagnostics, since the walk goes on below
// a finding.
std::vector<Diagnostic> Evaluator::check() const {
    std::vector<Diagnostic> found;
    for (const CellAddress& at : book_.formula_cells()) {
        std::function<void(const Expr&)> visit = [&](const Expr& e) {
            const std::string text(e.kind() == Expr::Kind::call || e.kind() == Expr::Kind::name ? e.text() : "");
            if (e.kind() == Expr::Kind::call) {
                const size_t count = e.args().size();
                if (const BuiltinFunction* f = find_builtin(text)) {
                    if (!arity_fits(*f, count))
                        found.push_back({at, std::string(f->name) + " takes " + argument_count_text(*f) + ", not " +
                                                 std::to_string(count) + " (the cell shows #VALUE!)"});
                } else if (!functions_.find(text)) {
                    found.push_back({at, "unknown function " + text + " (the cell shows #NAME?)"});
                }
            }
            if (e.kind() == Expr::Kind::name)
                found.push_back({at, "unknown name " + text + " (the cell shows #NAME?)"});
            if (e.kind() == Expr::Kind::range && range_cells(e.range()) > max_range_cells)
                found.push_back({at, "the range " + range_name(e.range()) + " has " +
                                         std::to_string(range_cells(e.range())) + " cells, more than " +
                                         std::to_string(max_range_cells) + " (the cell shows #VALUE!)"});
            for (const Expr a : e.args()) visit(a);
        };
        visit(book_.formula(at).root());
    }
    return found;
}

void Evaluator::calculate(const std::vector<CellAddress>& order) {
    // Moves the notes of former passes into the set that add_note checks. After a first pass with
    // 3 notes the index goes from 0 to 3, and a second pass drops repeats of those three. Repeats
    // within one pass are kept.
    for (; notes_before_pass_ < notes_.size(); ++notes_before_pass_) {
        const CellNote& n = notes_[notes_before_pass_];
        earlier_notes_.emplace(n.cell, int(n.note.level), n.note.text);
    }
    for (const CellAddress& at : order) {
        CellValue v = value_of(book_.formula(at).root(), at);
        // A formula that names an empty cell shows 0, as in Excel.
        if (v.kind() == CellValue::Kind::empty) v = CellValue::make_number(0);
        // Stored before the next cell is evaluated, because later formulas read it from the
        // workbook.
        book_.set_value(at, std::move(v));
    }
    // Comes after the last cell, when no formula of this pass can cause further messages.
    if (functions_.settle)
        for (const CellNote& n : functions_.settle()) add_note(n);
}

void Evaluator::add_note(const CellNote& n) {
    if (earlier_notes_.count({n.cell, int(n.note.level), n.note.text}) == 0) notes_.push_back(n);
}

CellValue Evaluator::value_of(const Expr& e, const CellAddress& caller) {
    switch (e.kind()) {
        case Expr::Kind::omitted: return CellValue{};
        case Expr::Kind::number: return CellValue::make_number(e.number());
        case Expr::Kind::text: return CellValue::make_text(std::string(e.text()));
        case Expr::Kind::boolean: return CellValue::make_boolean(e.boolean());
        case Expr::Kind::error: return CellValue::make_error(e.error());
        case Expr::Kind::reference: return book_.value(e.range().first);
        case Expr::Kind::range: return intersect(e.range(), caller);
        case Expr::Kind::name: return CellValue::make_error(ErrorCode::name);
        case Expr::Kind::chain: return evaluate_chain(e, caller);
        case Expr::Kind::negate: return negate(value_of(*e.args().begin(), caller));
        case Expr::Kind::percent: return percent(value_of(*e.args().begin(), caller), e.percents());
        case Expr::Kind::call: {
            // Built-ins are looked up first, as in check, so an add-in function of the same name
            // is not reached.
            if (const BuiltinFunction* f = find_builtin(e.text())) return call_builtin(*f, e, caller);
            if (auto registered = functions_.find(std::string(e.text()))) return call_addin(e, *registered, caller);
            return CellValue::make_error(ErrorCode::name);
        }
    }
    return CellValue::make_error(ErrorCode::value);
}

// Folds strictly from left to right: 10, 4 and 3 joined by minus give 6, then 3. Precedence must
// therefore already lie in the tree. Each operand after the first carries the operator before it,
// and there must be at least one operand.
CellValue Evaluator::evaluate_chain(const Expr& e, const CellAddress& caller) {
    const Expr::Args operands = e.args();
    auto operand = operands.begin();
    CellValue result = value_of(*operand, caller);
    for (++operand; operand != operands.end(); ++operand)
        result = apply_operator((*operand).joined_by(), result, value_of(*operand, caller));
    return result;
}

// Picks the one cell of a range in line with the caller: B1:B10 read from D4 gives B4, A1:E1 read
// from C7 gives C1, and B1:B10 read from D12 gives #VALUE!. The sheet is the range's own, not the
// caller's.
CellValue Evaluator::intersect(const CellRange& r, const CellAddress& caller) const {
    if (r.columns() == 1 && caller.row >= r.first.row && caller.row <= r.last.row)
        return book_.value({caller.row, r.first.column, r.first.sheet});
    if (r.rows() == 1 && caller.column >= r.first.column && caller.column <= r.last.column)
        return book_.value({r.first.row, caller.column, r.first.sheet});
    return CellValue::make_error(ErrorCode::value);
}

CellValue Evaluator::call_builtin(const BuiltinFunction& f, const Expr& e, const CellAddress& caller) {
    ExprArguments args(*this, e.args(), caller);
    // Tested before the call, so a built-in may count on its least number of arguments being
    // there.
    if (!arity_fits(f, args.count())) return CellValue::make_error(ErrorCode::value);
    return f.call(args);
}

CellValue Evaluator::call_addin(const Expr& e, const std::string& registered, const CellAddress& caller) {
    std::vector<ArgValue> args;
    args.reserve(e.args().size());
    for (const Expr arg : e.args()) args.push_back(evaluate_argument(arg, caller));
    CellValue result;
    try {
        result = functions_.call(registered, args, caller);
    } catch (const std::exception& x) {
        result = CellValue::make_error(ErrorCode::value);
        std::string message = "the call of " + registered + " failed: " + x.what();
        bool known = false;
        for (const Diagnostic& d : refused_) known = known || (d.cell == caller && d.message == message);
        if (!known) refused_.push_back({caller, message});
    }
    // Also runs after a failed call, then with #VALUE! as the result.
    if (functions_.after_call)
        for (CallNote& n : functions_.after_call(registered, args, caller, result)) add_note({caller, std::move(n)});
    return result;
}

// Unlike value_of, keeps an omitted argument distinct from an empty value and passes a range whole
// instead of intersecting it with the caller.
ArgValue Evaluator::evaluate_argument(const Expr& e, const CellAddress& caller) {
    switch (e.kind()) {
        case Expr::Kind::omitted: return ArgValue::missing();
        case Expr::Kind::range:
            // A one-cell range is a reference to that cell, and passes its value.
            if (range_cells(e.range()) == 1) return ArgValue::of(book_.value(e.range().first));
            // Must come before read_range, which reserves room for every cell.
            if (range_cells(e.range()) > max_range_cells) return ArgValue::of(CellValue::make_error(ErrorCode::value));
            return read_range(e.range());
        default: return ArgValue::of(value_of(e, caller));
    }
}

ArgValue Evaluator::read_range(const CellRange& r) const {
    const size_t rows = size_t(r.rows()), columns = size_t(r.columns());
    // A range of numbers alone, as plotted data is, passes its numbers: a
    // first walk looks, so that no CellValue per cell is made for them.
    bool all_numbers = true;
    // Counts on a false answer ending the walk, since a later number would set the flag to true
    // again. A single blank cell is enough to send the range down the general path below.
    book_.each_value(r, [&](const CellValue& v) { return all_numbers = v.kind() == CellValue::Kind::number; });
    if (all_numbers) {
        std::vector<double> numbers;
        numbers.reserve(size_t(range_cells(r)));
        book_.each_value(r, [&](const CellValue& v) {
            numbers.push_back(v.number());
            return true;
        });
        // The array needs one number per cell: B2:C4 passes 3 rows, 2 columns and 6 numbers.
        return ArgValue::numbers_array(rows, columns, std::move(numbers));
    }
    std::vector<CellValue> cells;
    cells.reserve(size_t(range_cells(r)));
    book_.each_value(r, [&](const CellValue& v) {
        cells.push_back(v);
        return true;
    });
    return ArgValue::array(rows, columns, std::move(cells));
}

}  // namespace korvel_sheet
