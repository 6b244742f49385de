#ifndef KORVEL_ENGINE_SIX_DECIMALS_H
#define KORVEL_ENGINE_SIX_DECIMALS_H

// The two notations of C's printf that data rows use, both with its default
// six decimals: "%f" and "%e". Each writes the bytes printf writes under the
// default rounding mode ("inf", "-nan" and the like included), without
// printf's locale and format parsing.

namespace KORVEL {

// Room that write_fixed_six may need: the fixed notation of the largest
// double (309 digits, point, six decimals, sign).
constexpr int fixed_six_room = 320;

// Room that write_exponent_six may need ("-1.234567e-308", "-nan").
constexpr int exponent_six_room = 16;

// Writes value as printf("%f") does and returns the end of what it wrote.
// Needs fixed_six_room bytes at at.
char* write_fixed_six(char* at, double value);

// Writes value as printf("%e") does (seven significant digits, an exponent
// of at least two digits) and returns the end of what it wrote. Needs
// exponent_six_room bytes at at.
char* write_exponent_six(char* at, double value);

}  // namespace KORVEL

#endif
