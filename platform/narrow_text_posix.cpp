/*
 * Converts between UTF-8 and UTF-16 and finds where UTF-8 can be cut to fit a byte limit. Both
 * conversions first scan for pure ASCII, which they copy unit for unit; other text goes through
 * one code point at a time. Malformed input throws with a one-based position, so no partial result
 * is returned. The cut looks only at continuation bytes and does not validate the text.
 */
#include "platform/narrow_text.h"

#include <algorithm>
#include <stdexcept>

namespace KORVEL::platform {

namespace {

[[noreturn]] void throw_bad_utf8(std::size_t at) {
    throw std::runtime_error("text is not valid UTF-8 (at byte " + std::to_string(at + 1) + ")");
}

bool is_continuation(unsigned char c) { return (c & 0xC0) == 0x80; }

// Decodes the character starting at `i`, advancing `i`; throws for overlong
// forms, encoded surrogates, values past U+10FFFF and cut sequences.
char32_t decode_utf8(std::string_view s, std::size_t& i) {
    // Errors name the lead byte, even when a later byte is the wrong one.
    const std::size_t start = i;
    const unsigned char lead = static_cast<unsigned char>(s[i++]);
    if (lead < 0x80) return lead;
    int extra;
    char32_t code;
    char32_t minimum;
    if ((lead & 0xE0) == 0xC0) {
        extra = 1, code = lead & 0x1F, minimum = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        extra = 2, code = lead & 0x0F, minimum = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        extra = 3, code = lead & 0x07, minimum = 0x10000;
    } else {
        throw_bad_utf8(start);
    }
    for (int k = 0; k < extra; ++k) {
        // The size test comes first, so a sequence cut off at the end throws before s[i] is read
        // past it.
        if (i >= s.size() || !is_continuation(static_cast<unsigned char>(s[i]))) throw_bad_utf8(start);
        code = (code << 6) | (static_cast<unsigned char>(s[i++]) & 0x3F);
    }
    // The bytes C0 80 decode to 0, below the two-byte minimum of 0x80, and are refused as
    // overlong.
    if (code < minimum || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) throw_bad_utf8(start);
    return code;
}

}  // namespace

std::u16string narrow_to_utf16(std::string_view narrow) {
    // Handles and gnuplot commands are ASCII nearly always, and every worksheet
    // call converts a few of them: those go unit for unit.
    if (std::all_of(narrow.begin(), narrow.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; })) {
        return std::u16string(narrow.begin(), narrow.end());
    }
    std::u16string out;
    out.reserve(narrow.size());
    std::size_t i = 0;
    while (i < narrow.size()) {
        const char32_t c = decode_utf8(narrow, i);
        if (c < 0x10000) {
            out.push_back(static_cast<char16_t>(c));
        } else {
            // U+1F600 leaves 0xF600 after the subtraction: its upper bits 0x3D give 0xD83D, its
            // low ten bits 0x200 give 0xDE00.
            out.push_back(static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF)));
        }
    }
    return out;
}

std::string utf16_to_narrow(std::u16string_view text) {
    if (std::all_of(text.begin(), text.end(), [](char16_t u) { return u < 0x80; })) {
        std::string ascii(text.size(), '\0');
        std::transform(text.begin(), text.end(), ascii.begin(), [](char16_t u) { return static_cast<char>(u); });
        return ascii;
    }
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        char32_t c = text[i];
        if (c >= 0xD800 && c <= 0xDFFF) {
            const bool paired = c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF;
            if (!paired) {
                throw std::runtime_error("text is not valid UTF-16 (unpaired surrogate at unit " +
                                         std::to_string(i + 1) + ")");
            }
            // Joins the pair and steps onto its low half, which the loop's own ++i then passes:
            // 0xD83D 0xDE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600.
            c = 0x10000 + ((c - 0xD800) << 10) + (text[++i] - 0xDC00);
        }
        if (c < 0x80) {
            out.push_back(static_cast<char>(c));
        } else if (c < 0x800) {
            out.push_back(static_cast<char>(0xC0 | (c >> 6)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else if (c < 0x10000) {
            out.push_back(static_cast<char>(0xE0 | (c >> 12)));
            out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xF0 | (c >> 18)));
            out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        }
    }
    return out;
}

// Backs up over continuation bytes so that a multi-byte character is kept
// whole or dropped whole.
std::size_t narrow_prefix_length(std::string_view narrow, std::size_t max_bytes) {
    if (narrow.size() <= max_bytes) return narrow.size();
    // narrow[n] is the first byte left out, in range because of the return above; if it continues
    // a character, the cut is inside one. For the bytes 61 C3 A9 and a limit of 2, A9 moves n to
    // 1, where C3 stops it, and only 61 is kept.
    std::size_t n = max_bytes;
    while (n > 0 && is_continuation(static_cast<unsigned char>(narrow[n]))) --n;
    return n;
}

}  // namespace KORVEL::platform
