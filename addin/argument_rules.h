#ifndef KORVEL_ADDIN_ARGUMENT_RULES_H
#define KORVEL_ADDIN_ARGUMENT_RULES_H

// How the worksheet functions read their arguments. An argument is absent
// when it was omitted or its cell is empty.

#include <string>
#include <vector>

#include "xlkit/xlf_oper.h"

namespace KORVEL {

bool is_absent(const xlkit::XlfOper& argument);

// The default when absent, else the argument as text.
std::string text_or(const xlkit::XlfOper& argument, const std::string& absent_text);

// False when absent, else the argument as a boolean.
bool flag_or_false(const xlkit::XlfOper& argument);

// -1 when absent, else the argument as a number truncated toward zero.
int whole_number_or_minus_one(const xlkit::XlfOper& argument);

// No numbers when absent, else the argument as a column of numbers, with NaN
// (which data rows write as "nan") for each empty cell in it and each #N/A.
std::vector<double> column_or_empty(const xlkit::XlfOper& argument);

// The argument as text; throws absent_error (a "#Err: " text) when absent.
std::string required_text(const xlkit::XlfOper& argument, const char* absent_error);

// A double truncated toward zero to an int. Values outside the int range and
// NaN give INT_MIN, as the processor's own conversion does.
int truncate_to_int(double number);

}  // namespace KORVEL

#endif
