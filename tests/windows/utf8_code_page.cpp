// Built into a second copy of the XLL (korvel_utf8.xll): from load on, its
// narrow text is UTF-8, as on a Windows set to "Use Unicode UTF-8 for
// worldwide language support", through conversion calls that refuse what
// Windows refuses under that code page.
#include "tests/support/strict_conversion.h"

namespace {

const KORVEL::platform::NarrowConversion utf8{CP_UTF8, &korvel_win::strict_to_wide, &korvel_win::strict_to_narrow};

const bool forced = (KORVEL::platform::set_narrow_conversion(&utf8), true);

}  // namespace
