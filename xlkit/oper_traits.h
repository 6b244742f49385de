#ifndef KORVEL_XLKIT_OPER_TRAITS_H
#define KORVEL_XLKIT_OPER_TRAITS_H

// Inside the kit: what differs between XLOPER and XLOPER12, so that each
// conversion is written once as a template over the two.

#include <cstddef>
#include <new>
#include <string>
#include <string_view>

#include "xlkit/xl_types.h"

namespace KORVEL::xlkit::detail {

template <class Oper>
struct OperTraits;

template <>
struct OperTraits<xl::XLOPER> {
    using Char = char;
    static constexpr int version = 4;
    static constexpr std::size_t max_length = xl::max_text_length4;
    static constexpr std::size_t max_rows = 0xFFFF;
    static constexpr std::size_t max_columns = 0xFFFF;
};

template <>
struct OperTraits<xl::XLOPER12> {
    using Char = xl::XCHAR;
    static constexpr int version = 12;
    static constexpr std::size_t max_length = xl::max_text_length12;
    static constexpr std::size_t max_rows = 0x7FFFFFFF;
    static constexpr std::size_t max_columns = 0x7FFFFFFF;
};

template <class Oper>
using CharOf = typename OperTraits<Oper>::Char;

template <class Oper>
xl::DWORD type_of(const Oper& op) {
    return op.xltype & xl::xltypeMask;
}

// Narrow text in the units of a counted string of `Oper`, at most `max_units`
// long and never cut inside a character. Throws std::runtime_error for
// invalid narrow text (version 12).
std::string encode_units(const xl::XLOPER*, std::string_view narrow, std::size_t max_units);
std::u16string encode_units(const xl::XLOPER12*, std::string_view narrow, std::size_t max_units);

// The text of an xltypeStr as narrow text. Throws std::runtime_error for a
// missing string or a text that is not valid UTF-16.
std::string decode_text(const xl::XLOPER& op);
std::string decode_text(const xl::XLOPER12& op);

// Bytes needed for a counted string of `units` units.
template <class Oper>
std::size_t counted_bytes(std::size_t units) {
    return (units + 1) * sizeof(CharOf<Oper>);
}

// A value-initialised `Oper` constructed at `storage`.
template <class Oper>
Oper* place(void* storage) {
    return new (storage) Oper{};
}

// Makes `op` a text whose counted string is written at `storage`, which has
// room for counted_bytes<Oper>(units.size()).
template <class Oper, class Units>
void set_counted_text(Oper& op, void* storage, const Units& units) {
    auto* chars = static_cast<CharOf<Oper>*>(storage);
    chars[0] = static_cast<CharOf<Oper>>(units.size());
    for (std::size_t i = 0; i < units.size(); ++i) chars[i + 1] = units[i];
    op.val.str = chars;
    op.xltype = xl::xltypeStr;
}

}  // namespace KORVEL::xlkit::detail

#endif
