#ifndef KORVEL_ENGINE_FIXED_SIX_H
#define KORVEL_ENGINE_FIXED_SIX_H

namespace KORVEL {

// Room that write_fixed_six may need: the fixed notation of the largest
// double (309 digits, point, six decimals, sign).
constexpr int fixed_six_room = 320;

// Writes value exactly as C's printf("%f") does under the default rounding
// mode (six decimals; "inf", "-nan" and the like included) and returns the
// end of what it wrote. Needs fixed_six_room bytes at at.
char* write_fixed_six(char* at, double value);

}  // namespace KORVEL

#endif
