#ifndef KORVEL_TESTS_ROW_REFERENCE_H
#define KORVEL_TESTS_ROW_REFERENCE_H

// The bytes a data row must carry, made with C's own printf: the reference
// that Korvel's formatter is compared with.

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace korvel_test {

// The C format of one value in a data row: "%e " for finite non-zero
// magnitudes below 0.001, "%f " for every other value.
inline const char* row_format(double value) {
    return value != 0 && std::fabs(value) < 0.001 ? "%e " : "%f ";
}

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

}  // namespace korvel_test

#endif
