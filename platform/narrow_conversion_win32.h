#ifndef KORVEL_PLATFORM_NARROW_CONVERSION_WIN32_H
#define KORVEL_PLATFORM_NARROW_CONVERSION_WIN32_H

// Windows only: the code page and the two calls through which narrow text is
// converted (platform/narrow_text_win32.cpp). A test installs its own to run
// the conversion under a code page the machine does not use, with calls that
// hold to Windows' documented rules where Wine is lenient.

#include <windows.h>

namespace KORVEL::platform {

struct NarrowConversion {
    UINT code_page;
    decltype(&::MultiByteToWideChar) to_wide;
    decltype(&::WideCharToMultiByte) to_narrow;
};

// The conversion in use: the system's ANSI code page (GetACP) and Windows'
// own calls, unless a test installed another.
NarrowConversion narrow_conversion();

// Converts with `conversion` from now on; null goes back to the system's.
// For tests: not safe while another thread converts.
void set_narrow_conversion(const NarrowConversion* conversion);

}  // namespace KORVEL::platform

#endif
