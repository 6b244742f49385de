/*
 * Provides what encoding, checking, decoding and snapshots share: owned memory, the layout of
 * counted strings and the conversion between UTF-8 and each layout's units. A counted string keeps
 * its length in element 0 and its characters from element 1, with no terminator. text_units
 * prepares characters without the count, and text_utf8 reads a counted string back. The functions
 * that read a string follow its pointer unchecked, so a value from an add-in has to pass problem()
 * first.
 */
#include "host/oper_codec.h"

#include <codecvt>
#include <locale>
#include <type_traits>

namespace xlhost::codec {

// The vector holds owning pointers, so its growth moves those pointers and not the blocks: an
// address returned here stays valid until its block is freed.
unsigned char* allocate(Blocks& blocks, std::size_t bytes) {
    blocks.emplace_back(new unsigned char[bytes == 0 ? 1 : bytes]());
    return blocks.back().get();
}

template <class Oper>
std::size_t counted_bytes(std::size_t length) {
    // The extra unit is the count: 3 units take 4 bytes in an XLOPER and 8 in an XLOPER12.
    return (length + 1) * sizeof(typename Traits<Oper>::Char);
}

template <class Oper>
std::size_t text_length(const Oper& op) {
    // The step through the unsigned type matters where char is signed: a count byte of 200 would
    // otherwise be -56 and widen to a huge size.
    return static_cast<std::size_t>(static_cast<std::make_unsigned_t<typename Traits<Oper>::Char>>(op.val.str[0]));
}

template <class Oper>
xl::DWORD type_of(const Oper& op) {
    return op.xltype & xl::xltypeMask;
}

template <class Oper>
const void* memory_of(const Oper& op) {
    switch (type_of(op)) {
        case xl::xltypeStr: return op.val.str;
        case xl::xltypeMulti: return op.val.array.lparray;
        case xl::xltypeRef: return op.val.mref.lpmref;
        default: return nullptr;
    }
}

template std::size_t counted_bytes<xl::XLOPER>(std::size_t);
template std::size_t counted_bytes<xl::XLOPER12>(std::size_t);
template std::size_t text_length(const xl::XLOPER&);
template std::size_t text_length(const xl::XLOPER12&);
template xl::DWORD type_of(const xl::XLOPER&);
template xl::DWORD type_of(const xl::XLOPER12&);
template const void* memory_of(const xl::XLOPER&);
template const void* memory_of(const xl::XLOPER12&);

// std::wstring_convert is deprecated but does exactly this conversion, and
// throws on invalid input; the host must not depend on Korvel's own code.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
namespace {
std::wstring_convert<std::codecvt_utf8_utf16<char16_t>, char16_t>& converter() {
    static std::wstring_convert<std::codecvt_utf8_utf16<char16_t>, char16_t> c;
    return c;
}
}  // namespace

// The pointer only selects the overload and is not read. The bytes pass unchanged, so the limit
// counts UTF-8 bytes, not characters: a two-byte letter uses two of them.
std::string text_units(const xl::XLOPER*, const std::string& utf8) {
    if (utf8.size() > Traits<xl::XLOPER>::max_length) {
        throw HostError("a text of " + std::to_string(utf8.size()) + " bytes does not fit an XLOPER (at most 255)");
    }
    return utf8;
}

std::u16string text_units(const xl::XLOPER12*, const std::string& utf8) {
    std::u16string units;
    try {
        units = converter().from_bytes(utf8);
    } catch (const std::range_error&) {
        throw HostError("a cell text that is not valid UTF-8");
    }
    // The limit counts UTF-16 units, so a character beyond U+FFFF uses two.
    if (units.size() > Traits<xl::XLOPER12>::max_length) {
        throw HostError("a text of " + std::to_string(units.size()) +
                        " units does not fit an XLOPER12 (at most 32767)");
    }
    return units;
}

std::string text_utf8(const char* counted) { return std::string(counted + 1, static_cast<unsigned char>(counted[0])); }

std::string text_utf8(const xl::XCHAR* counted) {
    const std::u16string units(counted + 1, counted[0]);
    return converter().to_bytes(units);
}
#pragma GCC diagnostic pop

long long bad_utf16_at(const xl::XCHAR* units, std::size_t length) {
    for (std::size_t i = 0; i < length; ++i) {
        const char16_t c = units[i];
        if (c >= 0xD800 && c <= 0xDBFF) {
            // A high surrogate needs a low one straight after it, and the pair is skipped as a
            // whole. The test of i + 1 comes first so that nothing past the text is read: 0041
            // D83D DE00 gives -1, while 0041 D83D gives 1.
            if (i + 1 < length && units[i + 1] >= 0xDC00 && units[i + 1] <= 0xDFFF) {
                ++i;
                continue;
            }
            return static_cast<long long>(i);
        }
        // Lows that belong to a pair were skipped above, so one met here has no high before it.
        if (c >= 0xDC00 && c <= 0xDFFF) return static_cast<long long>(i);
    }
    return -1;
}

}  // namespace xlhost::codec
