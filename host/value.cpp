/*
 * Builds, reads, compares and prints the emulator's values, and interprets the caller and
 * registration records. Scalars are made through of() and arrays through block(), which checks the
 * size before either the general cells or the compact numbers are moved in. Readers go through
 * kind() and cell_value(), so they need not know which storage an array uses. Registration derives
 * its answers from argument positions and the type text, with an empty or zero result for what is
 * absent.
 */
#include <algorithm>
#include <cstdio>
#include <utility>

#include "host/value.h"

namespace xlhost {

Value Value::missing() { return Value{}; }

// The shape is what separates an empty cell from an omitted argument: both hold an empty scalar_,
// but only this one is marked as a scalar.
Value Value::of(CellValue v) {
    Value out;
    out.shape_ = Shape::scalar;
    out.scalar_ = std::move(v);
    return out;
}

Value Value::nil() { return of(CellValue{}); }
Value Value::number(double d) { return of(CellValue::make_number(d)); }
Value Value::text(std::string utf8) { return of(CellValue::make_text(std::move(utf8))); }
Value Value::boolean(bool b) { return of(CellValue::make_boolean(b)); }
Value Value::error(int code) { return of(CellValue::make_error(ErrorCode(code))); }

// The mark is kept beside the code, so this value is an error like others to kind(), yet unequal
// to a plain error of the same code.
Value Value::null_result_error(int code) {
    Value v = error(code);
    v.null_result_ = true;
    return v;
}

Value Value::array(std::size_t rows, std::size_t columns, std::vector<Value> cells) {
    std::vector<CellValue> scalars;
    scalars.reserve(cells.size());
    for (Value& c : cells) {
        if (c.shape_ == Shape::array) throw HostError("an array cell cannot be an array");
        // Only scalar_ is taken over, so an omitted cell turns into an empty one and the
        // null-result mark is not carried into the array.
        scalars.push_back(std::move(c.scalar_));
    }
    return array(rows, columns, std::move(scalars));
}

Value Value::array(std::size_t rows, std::size_t columns, std::vector<CellValue> cells) {
    Value v = block(rows, columns, cells.size());
    v.cells_ = std::move(cells);
    return v;
}

Value Value::numbers_array(std::size_t rows, std::size_t columns, std::vector<double> numbers) {
    Value v = block(rows, columns, numbers.size());
    v.numbers_ = std::move(numbers);
    return v;
}

Value Value::block(std::size_t rows, std::size_t columns, std::size_t count) {
    // The second test is needed because 0 x 0 with no cells would satisfy the first. A 2 x 3 array
    // with 5 cells fails the first.
    if (rows * columns != count || count == 0) throw HostError("an array needs rows * columns cells");
    Value v;
    v.shape_ = Shape::array;
    v.rows_ = rows;
    v.columns_ = columns;
    return v;
}

Value Value::row(std::vector<Value> cells) {
    // The size is read before the call, since the order in which arguments are evaluated is not
    // fixed and the move could empty the vector first. An empty vector ends in block()'s
    // HostError.
    const std::size_t n = cells.size();
    return array(1, n, std::move(cells));
}

Value Value::column(std::vector<Value> cells) {
    const std::size_t n = cells.size();
    return array(n, 1, std::move(cells));
}

Value Value::number_column(std::vector<double> numbers) {
    const std::size_t n = numbers.size();
    return numbers_array(n, 1, std::move(numbers));
}

// The shape decides first; scalar_ is consulted only for scalars, since in the other shapes it is
// merely empty.
Value::Kind Value::kind() const {
    switch (shape_) {
        case Shape::missing: return Kind::missing;
        case Shape::array: return Kind::array;
        case Shape::scalar: break;
    }
    switch (scalar_.kind()) {
        case CellValue::Kind::empty: return Kind::nil;
        case CellValue::Kind::number: return Kind::number;
        case CellValue::Kind::text: return Kind::text;
        case CellValue::Kind::boolean: return Kind::boolean;
        case CellValue::Kind::error: return Kind::error;
    }
    return Kind::nil;
}

CellValue Value::cell_value(std::size_t i) const {
    // An array always has rows_ * columns_ entries in the storage it uses, so this one bound
    // covers both.
    if (shape_ != Shape::array || i >= rows_ * columns_) throw HostError("no such array cell");
    return cells_.empty() ? CellValue::make_number(numbers_[i]) : cells_[i];
}

Value Value::cell(std::size_t i) const { return of(cell_value(i)); }

std::string Value::describe() const {
    switch (kind()) {
        case Kind::missing: return "missing";
        case Kind::nil: return "empty";
        case Kind::number: {
            char buffer[32];
            // 17 significant digits tell any two different doubles apart, at the price of forms
            // like 0.10000000000000001 for 0.1. The longest result, such as
            // -1.7976931348623157e+308, fits the buffer.
            std::snprintf(buffer, sizeof buffer, "%.17g", number_value());
            return buffer;
        }
        case Kind::text: return "\"" + text_value() + "\"";
        case Kind::boolean: return bool_value() ? "TRUE" : "FALSE";
        case Kind::error: {
            const std::string name = error_name(scalar_.error());
            return null_result_ ? "null (" + name + ")" : name;
        }
        case Kind::array: {
            std::string s = "{";
            for (std::size_t i = 0; i < rows_ * columns_; ++i) {
                // A new row starts where the index is a multiple of the column count: in a 2 x 2
                // array i = 2 gets the semicolon, giving {1,2;3,4}.
                if (i > 0) s += (i % columns_ == 0) ? ";" : ",";
                // The separator is already written at this point, so a row of 25 cells shows 20 of
                // them and ends in ",...}".
                if (i >= 20) return s + "...}";
                s += cell(i).describe();
            }
            return s + "}";
        }
    }
    return "?";
}

bool Value::operator==(const Value& o) const {
    if (shape_ != o.shape_ || null_result_ != o.null_result_) return false;
    switch (shape_) {
        case Shape::missing: return true;
        case Shape::scalar: return scalar_ == o.scalar_;
        case Shape::array:
            if (rows_ != o.rows_ || columns_ != o.columns_) return false;
            for (std::size_t i = 0; i < rows_ * columns_; ++i) {
                // Comparing cell by cell makes a compact number array equal to a general one with
                // the same numbers. The sizes were compared before, so 1 x 4 and 2 x 2 differ even
                // with the same cells.
                if (cell_value(i) != o.cell_value(i)) return false;
            }
            return true;
    }
    return false;
}

Caller Caller::cell(std::uintptr_t sheet_id, int row, int column) { return range(sheet_id, row, row, column, column); }

Caller Caller::range(std::uintptr_t sheet_id, int row_first, int row_last, int col_first, int col_last) {
    Caller c;
    c.kind = Kind::cell;
    c.sheet_id = sheet_id;
    c.row_first = row_first;
    c.row_last = row_last;
    c.col_first = col_first;
    c.col_last = col_last;
    return c;
}

// The sheet and the rows and columns keep their defaults and say nothing about a VBA caller.
Caller Caller::vba() {
    Caller c;
    c.kind = Kind::vba;
    return c;
}

// An absent argument, one that is not a text and an empty text all give "", so a caller cannot
// tell them apart here.
std::string Registration::text(std::size_t i) const {
    if (i >= args.size() || args[i].kind() != Value::Kind::text) return "";
    return args[i].text_value();
}

std::size_t Registration::argument_count() const {
    const std::string type = type_text();
    // Without a mark find_first_of returns npos, the largest size, and min turns that into the
    // full length. "QQB#" has 3 letters before the mark, so 2 arguments; an empty type text gives
    // 0 instead of wrapping below zero.
    const std::size_t letters = std::min(type.find_first_of("!#$"), type.size());
    return letters > 0 ? letters - 1 : 0;
}

std::size_t Registration::argument_help_count() const {
    // Positions 0 to 9 hold the fixed arguments, the function help being the last. With 14
    // arguments and 3 declared ones this is min(4, 3) = 3. The size test keeps the unsigned
    // subtraction from wrapping.
    return args.size() > 10 ? std::min(args.size() - 10, argument_count()) : 0;
}

std::vector<std::string> Registration::help_after_arguments() const {
    std::vector<std::string> helps;
    // Starts right after the last declared argument's help: with 14 arguments and 3 declared ones
    // only position 13 is taken. Empty entries are kept, so the size of the result is the number
    // of extra helps given.
    for (std::size_t i = 10 + argument_count(); i < args.size(); ++i) helps.push_back(text(i));
    return helps;
}

double Registration::macro_type() const {
    // The size test must come first, as a short call has no element 5. A macro type that is absent
    // or not a number reads as 0.
    if (args.size() <= 5 || args[5].kind() != Value::Kind::number) return 0;
    return args[5].number_value();
}

}  // namespace xlhost
