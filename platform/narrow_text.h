#ifndef KORVEL_PLATFORM_NARROW_TEXT_H
#define KORVEL_PLATFORM_NARROW_TEXT_H

#include <cstddef>
#include <string>
#include <string_view>

namespace KORVEL::platform {

// Narrow text is UTF-8 on POSIX and the ANSI code page on Windows; Excel's
// version-12 texts are UTF-16.

// Narrow text as UTF-16. Throws std::runtime_error naming the offending byte
// for input that is not valid narrow text.
std::u16string narrow_to_utf16(std::string_view narrow);

// UTF-16 as narrow text. Throws std::runtime_error naming the offending unit
// for input that is not valid UTF-16 (an unpaired surrogate) or, on Windows,
// that the code page cannot hold.
std::string utf16_to_narrow(std::u16string_view text);

// The length of the longest prefix of `narrow` that has at most `max_bytes`
// bytes and does not end inside a character.
std::size_t narrow_prefix_length(std::string_view narrow, std::size_t max_bytes);

}  // namespace KORVEL::platform

#endif
