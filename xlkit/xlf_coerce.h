#ifndef KORVEL_XLKIT_XLF_COERCE_H
#define KORVEL_XLKIT_XLF_COERCE_H

// The conversions of a value that may need Excel: a value of the wanted kind
// is read directly, anything else goes through Excel's coercion (xlCoerce)
// by `excel`, whose version the value must have. Each throws what the
// callback's code means (kit exception or std::runtime_error), "command
// failed" when Excel answers with a value of another kind, and
// std::runtime_error for a text that is not valid UTF-16.

#include <string>
#include <vector>

#include "xlkit/xlf_excel.h"
#include "xlkit/xlf_oper.h"

namespace KORVEL::xlkit {

// The value as narrow text.
std::string as_string(const XlfOper& value, XlfExcel& excel = XlfExcel::instance());
// The value as a number; an integer is read as one too.
double as_double(const XlfOper& value, XlfExcel& excel = XlfExcel::instance());
// The value as a boolean.
bool as_bool(const XlfOper& value, XlfExcel& excel = XlfExcel::instance());
// Omitted or empty: no numbers; a number: one; one row or one column of
// cells: each cell in order, read as by as_double; several rows and several
// columns: std::runtime_error "command failed"; a reference: its cells'
// values as Excel gives them. Anything else is coerced by Excel to a number
// and gives one.
std::vector<double> as_double_vector(const XlfOper& value, XlfExcel& excel = XlfExcel::instance());
// As as_double_vector, except for the cells that hold no value: an empty
// cell inside a row or column of cells, and the error value #N/A wherever
// it stands (alone it gives one number), each give `gap` instead of Excel's
// coercion (0, or a failure). Other error values still fail.
std::vector<double> as_double_vector(const XlfOper& value, double gap, XlfExcel& excel = XlfExcel::instance());
// The sheet and first area of a reference. An xltypeSRef is coerced to an
// xltypeRef by Excel to learn its sheet. Throws "command failed" for a value
// that is not a reference, or what the coercion throws.
XlfRef as_ref(const XlfOper& value, XlfExcel& excel = XlfExcel::instance());

}  // namespace KORVEL::xlkit

#endif
