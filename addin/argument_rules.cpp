#include "addin/argument_rules.h"

#include <climits>
#include <cmath>
#include <limits>

#include "xlkit/xlf_coerce.h"

namespace KORVEL {

bool is_absent(const xlkit::XlfOper& argument) { return argument.is_missing() || argument.is_nil(); }

std::string text_or(const xlkit::XlfOper& argument, const std::string& absent_text) {
    return is_absent(argument) ? absent_text : xlkit::as_string(argument);
}

bool flag_or_false(const xlkit::XlfOper& argument) { return is_absent(argument) ? false : xlkit::as_bool(argument); }

int whole_number_or_minus_one(const xlkit::XlfOper& argument) {
    return is_absent(argument) ? -1 : truncate_to_int(xlkit::as_double(argument));
}

std::vector<double> column_or_empty(const xlkit::XlfOper& argument) {
    // gnuplot leaves a point out where a data field is "nan" and breaks its
    // lines there, as Excel's charts do at empty cells and #N/A.
    const double gap = std::numeric_limits<double>::quiet_NaN();
    return is_absent(argument) ? std::vector<double>() : xlkit::as_double_vector(argument, gap);
}

std::string required_text(const xlkit::XlfOper& argument, const char* absent_error) {
    if (is_absent(argument)) {
        throw std::string(absent_error);
    }
    return xlkit::as_string(argument);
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
