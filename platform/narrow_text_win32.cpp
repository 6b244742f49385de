#include "platform/narrow_text.h"

#include <windows.h>

#include <stdexcept>

namespace KORVEL::platform {

// Narrow text is the ANSI code page (CP_ACP), as Excel's version-4 texts are.

std::u16string narrow_to_utf16(std::string_view narrow) {
  if (narrow.empty()) return std::u16string();
  const int size = static_cast<int>(narrow.size());
  const int units = ::MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, narrow.data(), size, nullptr, 0);
  if (units <= 0) {
    throw std::runtime_error("text is not valid in the ANSI code page");
  }
  std::u16string out(static_cast<std::size_t>(units), u'\0');
  // wchar_t is one UTF-16 unit on Windows.
  ::MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, narrow.data(), size, reinterpret_cast<wchar_t*>(&out[0]), units);
  return out;
}

std::string utf16_to_narrow(std::u16string_view text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char16_t c = text[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
      ++i;
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      throw std::runtime_error("text is not valid UTF-16 (unpaired surrogate at unit " + std::to_string(i + 1) + ")");
    }
  }
  if (text.empty()) return std::string();
  const auto* wide = reinterpret_cast<const wchar_t*>(text.data());
  const int size = static_cast<int>(text.size());
  // Without best-fit mapping a character the code page lacks shows as the
  // default character, which is reported instead of passed on altered.
  BOOL lossy = FALSE;
  const int bytes = ::WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, wide, size, nullptr, 0, nullptr, &lossy);
  if (bytes <= 0 || lossy) {
    throw std::runtime_error("text holds a character that the ANSI code page cannot hold");
  }
  std::string out(static_cast<std::size_t>(bytes), '\0');
  ::WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, wide, size, &out[0], bytes, nullptr, nullptr);
  return out;
}

// In a double-byte code page a lead byte and its trail byte are one character.
std::size_t narrow_prefix_length(std::string_view narrow, std::size_t max_bytes) {
  if (narrow.size() <= max_bytes) return narrow.size();
  std::size_t at = 0;
  while (at < narrow.size()) {
    const std::size_t width = ::IsDBCSLeadByte(static_cast<BYTE>(narrow[at])) && at + 1 < narrow.size() ? 2 : 1;
    if (at + width > max_bytes) break;
    at += width;
  }
  return at;
}

}  // namespace KORVEL::platform
