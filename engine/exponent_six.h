#ifndef KORVEL_ENGINE_EXPONENT_SIX_H
#define KORVEL_ENGINE_EXPONENT_SIX_H

namespace KORVEL {

// Room that write_exponent_six may need ("-1.234567e-308", "-nan").
constexpr int exponent_six_room = 16;

// Writes value exactly as C's printf("%e") does under the default rounding
// mode (seven significant digits, an exponent of at least two digits; "inf",
// "-nan" and the like included) and returns the end of what it wrote. Needs
// exponent_six_room bytes at at.
char* write_exponent_six(char* at, double value);

}  // namespace KORVEL

#endif
