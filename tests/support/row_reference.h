#ifndef KORVEL_TESTS_ROW_REFERENCE_H
#define KORVEL_TESTS_ROW_REFERENCE_H

// The bytes a data row must carry, made with C's own printf: the reference
// that Korvel's formatter is compared with.

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <limits>
#include <string>
#include <vector>

namespace korvel_test {

// The C format of one value in a data row: "%e " for finite non-zero
// magnitudes below 0.001, "%f " for every other value.
inline const char* row_format(double value) { return value != 0 && std::fabs(value) < 0.001 ? "%e " : "%f "; }

// printf's text of one value in a data row, blank included.
inline std::string printf_row_value(double value) {
    char text[400];
    const int length = std::snprintf(text, sizeof text, row_format(value), value);
    return std::string(text, static_cast<std::size_t>(length));
}

// printf's rows of these columns (all of the first one's length), each row
// ended by a line feed.
inline std::string printf_rows(const std::vector<const std::vector<double>*>& columns) {
    std::string rows;
    for (std::size_t r = 0; r < columns.front()->size(); ++r) {
        for (const std::vector<double>* c : columns) rows += printf_row_value((*c)[r]);
        rows += '\n';
    }
    return rows;
}

// The columns of tests/golden/data_rows.txt: values on both sides of 0.001
// and far below it, their negatives, and a column with a gap (NaN) in every
// other row.
inline std::vector<std::vector<double>> data_rows_columns() {
    const std::vector<double> values = {1.5e-7,
                                        -1e-7,
                                        3.3e-12,
                                        2e-9,
                                        1.49e-5,
                                        0.001,
                                        std::nextafter(0.001, 0.0),
                                        0.0009999995,
                                        std::ldexp(1.0, -11),
                                        DBL_MIN,
                                        DBL_TRUE_MIN,
                                        1e-300,
                                        0.0,
                                        1e-13,
                                        123.456,
                                        9.9999996e-5};
    std::vector<double> negated, gaps;
    for (std::size_t i = 0; i < values.size(); ++i) {
        negated.push_back(-values[i]);
        gaps.push_back(i % 2 == 1 ? std::numeric_limits<double>::quiet_NaN() : static_cast<double>(i));
    }
    return {values, negated, gaps};
}

}  // namespace korvel_test

#endif
