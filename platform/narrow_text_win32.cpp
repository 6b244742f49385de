#include "platform/narrow_text.h"

#include <stdexcept>

#include "platform/narrow_conversion_win32.h"

namespace KORVEL::platform {

// Narrow text is the ANSI code page, as Excel's version-4 texts are. That
// page may be UTF-8 (the "Use Unicode UTF-8 for worldwide language support"
// setting), and for UTF-8 and a few other pages Windows refuses the flags
// that detect a lost character: each page is converted under its own rules.

namespace {

const NarrowConversion* installed = nullptr;

enum class PageKind {
    ordinary,  // single- or double-byte: best-fit mapping can be switched off
    unicode,   // UTF-8 and GB18030 hold every character; only the "invalid" flag is allowed
    flagless,  // ISO-2022 forms, ISCII, UTF-7, Symbol: no flags at all
};

PageKind kind_of(UINT page) {
    if (page == CP_UTF8 || page == 54936) return PageKind::unicode;
    if ((page >= 50220 && page <= 50222) || page == 50225 || page == 50227 || page == 50229 ||
        (page >= 57002 && page <= 57011) || page == CP_UTF7 || page == 42) {
        return PageKind::flagless;
    }
    return PageKind::ordinary;
}

[[noreturn]] void throw_not_valid() { throw std::runtime_error("text is not valid in the ANSI code page"); }
[[noreturn]] void throw_lossy() {
    throw std::runtime_error("text holds a character that the ANSI code page cannot hold");
}

// Converts without any check beyond what `flags` asks Windows for; empty
// when Windows refuses.
std::u16string to_wide(const NarrowConversion& c, DWORD flags, std::string_view narrow) {
    const int size = static_cast<int>(narrow.size());
    const int units = c.to_wide(c.code_page, flags, narrow.data(), size, nullptr, 0);
    if (units <= 0) return std::u16string();
    std::u16string out(static_cast<std::size_t>(units), u'\0');
    // wchar_t is one UTF-16 unit on Windows.
    if (c.to_wide(c.code_page, flags, narrow.data(), size, reinterpret_cast<wchar_t*>(&out[0]), units) != units) {
        return std::u16string();
    }
    return out;
}

std::string to_narrow(const NarrowConversion& c, DWORD flags, std::u16string_view text, BOOL* lossy) {
    const auto* wide = reinterpret_cast<const wchar_t*>(text.data());
    const int size = static_cast<int>(text.size());
    const int bytes = c.to_narrow(c.code_page, flags, wide, size, nullptr, 0, nullptr, lossy);
    if (bytes <= 0) return std::string();
    std::string out(static_cast<std::size_t>(bytes), '\0');
    if (c.to_narrow(c.code_page, flags, wide, size, &out[0], bytes, nullptr, nullptr) != bytes) return std::string();
    return out;
}

void check_surrogates(std::u16string_view text) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char16_t c = text[i];
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
            ++i;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            throw std::runtime_error("text is not valid UTF-16 (unpaired surrogate at unit " + std::to_string(i + 1) +
                                     ")");
        }
    }
}

bool is_continuation(unsigned char c) { return (c & 0xC0) == 0x80; }

// The bytes of the character that starts at `at` in a GB18030 text: one, two,
// or four when the second byte is a digit.
std::size_t gb18030_width(std::string_view narrow, std::size_t at) {
    const auto lead = static_cast<unsigned char>(narrow[at]);
    if (lead < 0x81 || lead > 0xFE || at + 1 >= narrow.size()) return 1;
    const auto second = static_cast<unsigned char>(narrow[at + 1]);
    return second >= 0x30 && second <= 0x39 ? 4 : 2;
}

}  // namespace

NarrowConversion narrow_conversion() {
    if (installed) return *installed;
    return NarrowConversion{::GetACP(), &::MultiByteToWideChar, &::WideCharToMultiByte};
}

void set_narrow_conversion(const NarrowConversion* conversion) { installed = conversion; }

std::u16string narrow_to_utf16(std::string_view narrow) {
    if (narrow.empty()) return std::u16string();
    const NarrowConversion c = narrow_conversion();
    if (kind_of(c.code_page) != PageKind::flagless) {
        std::u16string out = to_wide(c, MB_ERR_INVALID_CHARS, narrow);
        if (out.empty()) throw_not_valid();
        return out;
    }
    // Without the flag an invalid byte becomes a replacement character, which
    // the way back does not turn into the same bytes.
    std::u16string out = to_wide(c, 0, narrow);
    if (out.empty() || to_narrow(c, 0, out, nullptr) != narrow) throw_not_valid();
    return out;
}

std::string utf16_to_narrow(std::u16string_view text) {
    check_surrogates(text);
    if (text.empty()) return std::string();
    const NarrowConversion c = narrow_conversion();
    switch (kind_of(c.code_page)) {
        case PageKind::ordinary: {
            // Without best-fit mapping a character the code page lacks shows as the
            // default character, which is reported instead of passed on altered.
            BOOL lossy = FALSE;
            std::string out = to_narrow(c, WC_NO_BEST_FIT_CHARS, text, &lossy);
            if (out.empty() || lossy) throw_lossy();
            return out;
        }
        case PageKind::unicode: {
            // Every character has its bytes: only a failed call is left to report.
            std::string out = to_narrow(c, WC_ERR_INVALID_CHARS, text, nullptr);
            if (out.empty()) throw_lossy();
            return out;
        }
        case PageKind::flagless: break;
    }
    // No flag keeps best fit away and no default character is reported: a
    // character that did not survive shows on the way back.
    std::string out = to_narrow(c, 0, text, nullptr);
    if (out.empty() || to_wide(c, 0, out) != text) throw_lossy();
    return out;
}

// A UTF-8 character is kept whole or dropped whole by backing up over
// continuation bytes; in a double-byte code page a lead byte and its trail
// byte are one character, and GB18030 has four-byte characters as well.
std::size_t narrow_prefix_length(std::string_view narrow, std::size_t max_bytes) {
    if (narrow.size() <= max_bytes) return narrow.size();
    const UINT page = narrow_conversion().code_page;
    if (page == CP_UTF8) {
        std::size_t n = max_bytes;
        while (n > 0 && is_continuation(static_cast<unsigned char>(narrow[n]))) --n;
        return n;
    }
    std::size_t at = 0;
    while (at < narrow.size()) {
        std::size_t width = 1;
        if (page == 54936) {
            width = gb18030_width(narrow, at);
        } else if (::IsDBCSLeadByteEx(page, static_cast<BYTE>(narrow[at])) && at + 1 < narrow.size()) {
            width = 2;
        }
        if (at + width > max_bytes) break;
        at += width;
    }
    return at;
}

}  // namespace KORVEL::platform
