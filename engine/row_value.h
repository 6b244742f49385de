#ifndef KORVEL_ENGINE_ROW_VALUE_H
#define KORVEL_ENGINE_ROW_VALUE_H

#include <cmath>

#include "engine/six_decimals.h"

namespace KORVEL {

// Room that write_row_value may need.
constexpr int row_value_room = fixed_six_room > exponent_six_room ? fixed_six_room : exponent_six_room;

// Writes one value of a data row as C's printf writes it: "%e" when it is
// finite and non-zero with a magnitude below 0.001, where six decimals would
// keep fewer than four significant digits (1e-7 would become 0.000000);
// "%f" for every other value, zero and "inf", "-nan" and the like included.
// Needs row_value_room bytes at at.
inline char* write_row_value(char* at, double value) {
    const double magnitude = std::fabs(value);  // NaN fails both tests
    if (magnitude < 0.001 && magnitude > 0) {
        return write_exponent_six(at, value);
    }
    return write_fixed_six(at, value);
}

}  // namespace KORVEL

#endif
