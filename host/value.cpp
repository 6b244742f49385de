#include <algorithm>
#include <cstdio>
#include <utility>

#include "host/value.h"

namespace xlhost {

Value Value::missing() { return Value{}; }

Value Value::nil() {
    Value v;
    v.kind = Kind::nil;
    return v;
}

Value Value::number(double d) {
    Value v;
    v.kind = Kind::number;
    v.number_value = d;
    return v;
}

Value Value::text(std::string utf8) {
    Value v;
    v.kind = Kind::text;
    v.text_value = std::move(utf8);
    return v;
}

Value Value::boolean(bool b) {
    Value v;
    v.kind = Kind::boolean;
    v.bool_value = b;
    return v;
}

Value Value::error(int code) {
    Value v;
    v.kind = Kind::error;
    v.error_code = code;
    return v;
}

Value Value::array(std::size_t rows, std::size_t columns, std::vector<Value> cells) {
    if (rows * columns != cells.size() || cells.empty()) throw HostError("an array needs rows * columns cells");
    for (const Value& c : cells) {
        if (c.kind == Kind::array) throw HostError("an array cell cannot be an array");
    }
    Value v;
    v.kind = Kind::array;
    v.rows = rows;
    v.columns = columns;
    v.cells = std::move(cells);
    return v;
}

Value Value::numbers_array(std::size_t rows, std::size_t columns, std::vector<double> numbers) {
    if (rows * columns != numbers.size() || numbers.empty()) throw HostError("an array needs rows * columns cells");
    Value v;
    v.kind = Kind::array;
    v.rows = rows;
    v.columns = columns;
    v.numbers = std::move(numbers);
    return v;
}

Value Value::row(std::vector<Value> cells) {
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

Value Value::cell(std::size_t i) const {
    if (kind != Kind::array || i >= rows * columns) throw HostError("no such array cell");
    return cells.empty() ? number(numbers[i]) : cells[i];
}

namespace {
std::string error_name(int code) {
    switch (code) {
        case 0: return "#NULL!";
        case 7: return "#DIV/0!";
        case 15: return "#VALUE!";
        case 23: return "#REF!";
        case 29: return "#NAME?";
        case 36: return "#NUM!";
        case 42: return "#N/A";
        case 43: return "#GETTING_DATA";
        default: return "#ERR" + std::to_string(code);
    }
}
}  // namespace

std::string Value::describe() const {
    switch (kind) {
        case Kind::missing: return "missing";
        case Kind::nil: return "empty";
        case Kind::number: {
            char buffer[32];
            std::snprintf(buffer, sizeof buffer, "%.17g", number_value);
            return buffer;
        }
        case Kind::text: return "\"" + text_value + "\"";
        case Kind::boolean: return bool_value ? "TRUE" : "FALSE";
        case Kind::error: return null_result ? "null (" + error_name(error_code) + ")" : error_name(error_code);
        case Kind::array: {
            std::string s = "{";
            for (std::size_t i = 0; i < rows * columns; ++i) {
                if (i > 0) s += (i % columns == 0) ? ";" : ",";
                if (i >= 20) return s + "...}";
                s += cell(i).describe();
            }
            return s + "}";
        }
    }
    return "?";
}

bool Value::operator==(const Value& o) const {
    if (kind != o.kind) return false;
    switch (kind) {
        case Kind::missing:
        case Kind::nil: return true;
        case Kind::number: return number_value == o.number_value;
        case Kind::text: return text_value == o.text_value;
        case Kind::boolean: return bool_value == o.bool_value;
        case Kind::error: return error_code == o.error_code && null_result == o.null_result;
        case Kind::array:
            if (rows != o.rows || columns != o.columns) return false;
            for (std::size_t i = 0; i < rows * columns; ++i) {
                if (cell(i) != o.cell(i)) return false;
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

Caller Caller::vba() {
    Caller c;
    c.kind = Kind::vba;
    return c;
}

std::string Registration::text(std::size_t i) const {
    if (i >= args.size() || args[i].kind != Value::Kind::text) return "";
    return args[i].text_value;
}

std::size_t Registration::argument_count() const {
    const std::string type = type_text();
    const std::size_t letters = std::min(type.find_first_of("!#$"), type.size());
    return letters > 0 ? letters - 1 : 0;
}

std::size_t Registration::argument_help_count() const {
    return args.size() > 10 ? std::min(args.size() - 10, argument_count()) : 0;
}

std::vector<std::string> Registration::help_after_arguments() const {
    std::vector<std::string> helps;
    for (std::size_t i = 10 + argument_count(); i < args.size(); ++i) helps.push_back(text(i));
    return helps;
}

double Registration::macro_type() const {
    if (args.size() <= 5 || args[5].kind != Value::Kind::number) return 0;
    return args[5].number_value;
}

}  // namespace xlhost
