#include "addin/argument_rules.h"

#include <climits>
#include <cmath>
#include <limits>

namespace KORVEL {

bool is_absent(const XlfOper& argument) {
    return argument.is_missing() || argument.is_nil();
}

std::string text_or(const XlfOper& argument, const std::string& absent_text) {
    return is_absent(argument) ? absent_text : argument.as_string();
}

bool flag_or_false(const XlfOper& argument) {
    return is_absent(argument) ? false : argument.as_bool();
}

int whole_number_or_minus_one(const XlfOper& argument) {
    return is_absent(argument) ? -1 : truncate_to_int(argument.as_double());
}

std::vector<double> column_or_empty(const XlfOper& argument) {
    // gnuplot leaves a point out where a data field is "nan" and breaks its
    // lines there, as Excel's charts do at empty cells and #N/A.
    const double gap = std::numeric_limits<double>::quiet_NaN();
    return is_absent(argument) ? std::vector<double>() : argument.as_double_vector(gap);
}

std::string required_text(const XlfOper& argument, const char* absent_error) {
    if (is_absent(argument)) {
        throw std::string(absent_error);
    }
    return argument.as_string();
}

int truncate_to_int(double number) {
    // A plain cast of an out-of-range double is undefined; the x86 conversion
    // instruction answers INT_MIN there, and a non-positive size or tag is
    // then treated as absent further on.
    const double truncated = std::trunc(number);
    if (!(truncated >= static_cast<double>(INT_MIN) && truncated <= static_cast<double>(INT_MAX))) {
        return INT_MIN;
    }
    return static_cast<int>(truncated);
}

}  // namespace KORVEL
