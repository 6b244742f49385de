#ifndef KORVEL_HOST_OPER_CODEC_H
#define KORVEL_HOST_OPER_CODEC_H

// Inside the emulator: cell values to and from XLOPER / XLOPER12, the
// well-formedness check of what an add-in hands over, and byte snapshots of
// returned values. Written once as templates over the two layouts and
// instantiated for both: oper_encode.cpp, oper_check.cpp, oper_decode.cpp,
// oper_snapshot.cpp, and oper_codec.cpp for what they share.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "host/value.h"
#include "xlkit/xl_types.h"

namespace xlhost::codec {

template <class Oper>
struct Traits;

template <>
struct Traits<xl::XLOPER> {
    using Char = char;
    using Ref = xl::XLREF;
    using MRef = xl::XLMREF;
    static constexpr std::size_t max_length = xl::max_text_length4;
    static constexpr long long max_rows = 0xFFFF;
    static constexpr long long max_columns = 0xFFFF;
    static constexpr const char* name = "XLOPER";
};

template <>
struct Traits<xl::XLOPER12> {
    using Char = xl::XCHAR;
    using Ref = xl::XLREF12;
    using MRef = xl::XLMREF12;
    static constexpr std::size_t max_length = xl::max_text_length12;
    static constexpr long long max_rows = 1048576;
    static constexpr long long max_columns = 16384;
    static constexpr const char* name = "XLOPER12";
};

// Memory the emulator owns: blocks freed together.
using Blocks = std::vector<std::unique_ptr<unsigned char[]>>;

// A new zeroed block of `bytes` (at least one) in `blocks`.
unsigned char* allocate(Blocks& blocks, std::size_t bytes);

// A UTF-8 text in the units of a counted string (bytes for XLOPER, UTF-16
// for XLOPER12); throws HostError for invalid UTF-8 or a text too long for
// the layout.
std::string text_units(const xl::XLOPER*, const std::string& utf8);
std::u16string text_units(const xl::XLOPER12*, const std::string& utf8);
// The counted string of a (well-formed) text as UTF-8.
std::string text_utf8(const char* counted);
std::string text_utf8(const xl::XCHAR* counted);
// Where UTF-16 is ill-formed (an unpaired surrogate), or -1.
long long bad_utf16_at(const xl::XCHAR* units, std::size_t length);

// The bytes a counted string of `length` units takes, its count included.
template <class Oper>
std::size_t counted_bytes(std::size_t length);
// The length of a text value's counted string.
template <class Oper>
std::size_t text_length(const Oper& op);
// The type of a value without its memory bits.
template <class Oper>
xl::DWORD type_of(const Oper& op);
// The memory a value points to (its text, its cells, its areas), or null.
template <class Oper>
const void* memory_of(const Oper& op);

// Makes `op` hold `v`; its memory (one block: array cells and all their
// texts) is appended to `blocks`. Throws HostError for a value the layout
// cannot carry.
template <class Oper>
void fill(Oper& op, const Value& v, Blocks& blocks);

// What is wrong with a value an add-in hands over, or "" when it is
// well-formed: a known type, counted strings within their length, valid
// UTF-16, arrays with cells and no arrays inside, ordered reference areas.
template <class Oper>
std::string problem(const Oper& op, bool inside_array = false);

// Cell values of a rectangle on a sheet (0-based, inclusive).
using CellReader = std::function<Value(std::uintptr_t sheet, long long r1, long long r2, long long c1, long long c2)>;

// A well-formed value as a cell value; references become their cells'
// values (an SRef on `current_sheet`).
template <class Oper>
Value decode(const Oper& op, const CellReader& cells, std::uintptr_t current_sheet);

// The bytes of a region of memory, to compare later.
struct Region {
    const unsigned char* at;
    std::vector<unsigned char> bytes;
};

// Records every byte a well-formed value consists of.
template <class Oper>
void snapshot(const Oper& op, std::vector<Region>& out);

}  // namespace xlhost::codec

#endif
