/*
 * Reads a value directly where its kind allows and asks Excel's xlCoerce only when that gives
 * nothing. The text, number and boolean conversions share direct_or_coerced; both vector ones
 * share read_numbers, which passes each cell it cannot take as it stands through as_double.
 * Results are copies, so none depends on Excel's memory.
 */
#include "xlkit/xlf_coerce.h"

#include <optional>
#include <stdexcept>

namespace KORVEL::xlkit {

namespace {

[[noreturn]] void fail() { throw std::runtime_error("command failed"); }

// Excel's coercion of `value` to the type `wanted`; the answer is Excel's.
XlfAnswer coerce(XlfExcel& excel, const XlfOper& value, xl::DWORD wanted) {
    // Built in the binding's own version, since call_code throws for an argument of the other one.
    const XlfOper type = XlfOper::integer(static_cast<int>(wanted), excel.version());
    return excel.call(xl::xlCoerce, {&value, &type});
}

// The value read by `read` (an XlfOper reader that answers an optional),
// else Excel's coercion to `wanted` read the same way.
template <class Read>
auto direct_or_coerced(XlfExcel& excel, const XlfOper& value, xl::DWORD wanted, Read read) {
    if (auto direct = read(value)) return *direct;
    // The plain auto return type copies the result out before `coerced` is destroyed and gives
    // Excel's memory back.
    const XlfAnswer coerced = coerce(excel, value, wanted);
    if (auto converted = read(coerced.value())) return *converted;
    fail();
}

// A null `gap` means that empty cells and #N/A get no special treatment and go to as_double.
std::vector<double> read_numbers(const XlfOper& value, const double* gap, XlfExcel& excel) {
    if (value.is_missing() || value.is_nil()) return {};
    // A reference (only a host that passes one) is read as its cells' values.
    if (value.is_ref()) return read_numbers(coerce(excel, value, xl::xltypeMulti).value(), gap, excel);
    if (gap && value.is_not_available()) return {*gap};
    if (!value.is_array()) return {as_double(value, excel)};
    const std::size_t rows = value.rows();
    const std::size_t columns = value.columns();
    if (rows != 1 && columns != 1) fail();
    const std::size_t count = rows * columns;
    std::vector<double> numbers;
    numbers.reserve(count);
    // append_numbers takes a run of plain numbers and answers the index where it stopped; the body
    // settles that one cell and the run resumes after it. For 1, empty, 3 with a gap of -1, it
    // stops at 1, -1 is pushed, and reading goes on at 2.
    for (std::size_t i = value.append_numbers(0, numbers); i < count; i = value.append_numbers(i + 1, numbers)) {
        const XlfOper cell = value.cell(i);
        if (gap && (cell.is_nil() || cell.is_not_available())) {
            numbers.push_back(*gap);
        } else {
            numbers.push_back(as_double(cell, excel));
        }
    }
    return numbers;
}

}  // namespace

std::string as_string(const XlfOper& value, XlfExcel& excel) {
    return direct_or_coerced(excel, value, xl::xltypeStr, [](const XlfOper& v) { return v.read_text(); });
}

double as_double(const XlfOper& value, XlfExcel& excel) {
    return direct_or_coerced(excel, value, xl::xltypeNum, [](const XlfOper& v) { return v.read_number(); });
}

bool as_bool(const XlfOper& value, XlfExcel& excel) {
    return direct_or_coerced(excel, value, xl::xltypeBool, [](const XlfOper& v) { return v.read_bool(); });
}

std::vector<double> as_double_vector(const XlfOper& value, XlfExcel& excel) {
    return read_numbers(value, nullptr, excel);
}

std::vector<double> as_double_vector(const XlfOper& value, double gap, XlfExcel& excel) {
    return read_numbers(value, &gap, excel);
}

XlfRef as_ref(const XlfOper& value, XlfExcel& excel) {
    if (value.is_sheet_ref()) {
        const XlfAnswer coerced = coerce(excel, value, xl::xltypeRef);
        if (auto ref = coerced.value().read_ref()) return *ref;
        fail();
    }
    // A value that is no reference fails here without a call to Excel.
    if (auto ref = value.read_ref()) return *ref;
    fail();
}

}  // namespace KORVEL::xlkit
