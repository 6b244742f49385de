#ifndef KORVEL_HOST_OPER_CODEC_H
#define KORVEL_HOST_OPER_CODEC_H

// Inside the emulator: cell values to and from XLOPER / XLOPER12, the
// well-formedness check of what an add-in hands over, and byte snapshots of
// returned values. Written once as templates over the two layouts.

#include <cstddef>
#include <cstdio>
#include <cstring>
#include <type_traits>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "host/host.h"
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

inline unsigned char* allocate(Blocks& blocks, std::size_t bytes) {
  blocks.emplace_back(new unsigned char[bytes == 0 ? 1 : bytes]());
  return blocks.back().get();
}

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

template <class Oper>
std::size_t counted_bytes(std::size_t length) {
  return (length + 1) * sizeof(typename Traits<Oper>::Char);
}

template <class Oper>
std::size_t text_length(const Oper& op) {
  return static_cast<std::size_t>(static_cast<std::make_unsigned_t<typename Traits<Oper>::Char>>(op.val.str[0]));
}

template <class Oper>
xl::DWORD type_of(const Oper& op) {
  return op.xltype & xl::xltypeMask;
}

template <class Oper, class Units>
void write_counted(Oper& op, unsigned char* at, const Units& units) {
  auto* chars = reinterpret_cast<typename Traits<Oper>::Char*>(at);
  chars[0] = static_cast<typename Traits<Oper>::Char>(units.size());
  std::memcpy(chars + 1, units.data(), units.size() * sizeof(chars[0]));
  op.xltype = xl::xltypeStr;
  op.val.str = chars;
}

template <class Oper>
void fill_scalar(Oper& op, const Value& v) {
  switch (v.kind) {
    case Value::Kind::missing: op.xltype = xl::xltypeMissing; break;
    case Value::Kind::nil: op.xltype = xl::xltypeNil; break;
    case Value::Kind::number:
      op.xltype = xl::xltypeNum;
      op.val.num = v.number_value;
      break;
    case Value::Kind::boolean:
      op.xltype = xl::xltypeBool;
      op.val.xbool = v.bool_value ? 1 : 0;
      break;
    case Value::Kind::error:
      op.xltype = xl::xltypeErr;
      op.val.err = static_cast<decltype(op.val.err)>(v.error_code);
      break;
    default: throw HostError("not a scalar value");
  }
}

// Makes `op` hold `v`; its memory (one block: array cells and all their
// texts) is appended to `blocks`. Throws HostError for a value the layout
// cannot carry.
template <class Oper>
void fill(Oper& op, const Value& v, Blocks& blocks) {
  op = Oper{};
  if (v.kind == Value::Kind::text) {
    const auto units = text_units(&op, v.text_value);
    write_counted(op, allocate(blocks, counted_bytes<Oper>(units.size())), units);
    return;
  }
  if (v.kind != Value::Kind::array) return fill_scalar(op, v);
  if (static_cast<long long>(v.rows) > Traits<Oper>::max_rows ||
      static_cast<long long>(v.columns) > Traits<Oper>::max_columns) {
    throw HostError("an array of " + std::to_string(v.rows) + " x " + std::to_string(v.columns) +
                    " cells does not fit an " + Traits<Oper>::name);
  }
  const std::size_t n = v.rows * v.columns;
  using Units = decltype(text_units(&op, std::string()));
  std::vector<Units> texts(v.cells.empty() ? 0 : n);
  std::size_t text_bytes = 0;
  for (std::size_t i = 0; i < texts.size(); ++i) {
    if (v.cells[i].kind == Value::Kind::array) throw HostError("an array cell cannot be an array");
    if (v.cells[i].kind == Value::Kind::text) {
      texts[i] = text_units(&op, v.cells[i].text_value);
      text_bytes += (counted_bytes<Oper>(texts[i].size()) + 7) / 8 * 8;
    }
  }
  unsigned char* block = allocate(blocks, n * sizeof(Oper) + text_bytes);
  auto* cells = reinterpret_cast<Oper*>(block);
  unsigned char* strings = block + n * sizeof(Oper);
  for (std::size_t i = 0; i < n; ++i) {
    Oper& cell = cells[i];
    if (v.cells.empty()) {
      cell.xltype = xl::xltypeNum;
      cell.val.num = v.numbers[i];
    } else if (v.cells[i].kind == Value::Kind::text) {
      write_counted(cell, strings, texts[i]);
      strings += (counted_bytes<Oper>(texts[i].size()) + 7) / 8 * 8;
    } else {
      fill_scalar(cell, v.cells[i]);
    }
  }
  op.xltype = xl::xltypeMulti;
  op.val.array.lparray = cells;
  op.val.array.rows = static_cast<decltype(op.val.array.rows)>(v.rows);
  op.val.array.columns = static_cast<decltype(op.val.array.columns)>(v.columns);
}

// The memory a value points to (its text, its cells, its areas), or null.
template <class Oper>
const void* memory_of(const Oper& op) {
  switch (type_of(op)) {
    case xl::xltypeStr: return op.val.str;
    case xl::xltypeMulti: return op.val.array.lparray;
    case xl::xltypeRef: return op.val.mref.lpmref;
    default: return nullptr;
  }
}

template <class Ref>
std::string area_problem(const Ref& r, long long max_rows, long long max_columns) {
  const long long r1 = r.rwFirst, r2 = r.rwLast, c1 = r.colFirst, c2 = r.colLast;
  if (r1 > r2 || c1 > c2 || r1 < 0 || c1 < 0 || r2 >= max_rows || c2 >= max_columns) {
    return "a reference area with rows " + std::to_string(r.rwFirst) + ".." + std::to_string(r.rwLast) +
           " and columns " + std::to_string(r.colFirst) + ".." + std::to_string(r.colLast);
  }
  return "";
}

// What is wrong with a value an add-in hands over, or "" when it is
// well-formed: a known type, counted strings within their length, valid
// UTF-16, arrays with cells and no arrays inside, ordered reference areas.
template <class Oper>
std::string problem(const Oper& op, bool inside_array = false) {
  const xl::DWORD t = type_of(op);
  switch (t) {
    case xl::xltypeNum:
    case xl::xltypeBool:
    case xl::xltypeErr:
    case xl::xltypeMissing:
    case xl::xltypeNil:
    case xl::xltypeInt: return "";
    case xl::xltypeStr: {
      if (!op.val.str) return "a counted string with a null pointer";
      const std::size_t length = text_length(op);
      if (length > Traits<Oper>::max_length) {
        return "a counted string of length " + std::to_string(length) + ", more than " +
               std::to_string(Traits<Oper>::max_length);
      }
      if constexpr (std::is_same_v<Oper, xl::XLOPER12>) {
        const long long at = bad_utf16_at(op.val.str + 1, length);
        if (at >= 0) return "a counted string with an unpaired surrogate at unit " + std::to_string(at + 1);
      }
      return "";
    }
    case xl::xltypeMulti: {
      if (inside_array) return "an array inside an array";
      const long long rows = op.val.array.rows;
      const long long columns = op.val.array.columns;
      if (rows < 1 || columns < 1 || rows > Traits<Oper>::max_rows || columns > Traits<Oper>::max_columns) {
        return "an array of " + std::to_string(rows) + " x " + std::to_string(columns) + " cells";
      }
      if (!op.val.array.lparray) return "an array with a null cell pointer";
      for (long long i = 0; i < rows * columns; ++i) {
        const std::string p = problem(op.val.array.lparray[i], true);
        if (!p.empty()) return "array cell " + std::to_string(i + 1) + ": " + p;
      }
      return "";
    }
    case xl::xltypeSRef:
      if (op.val.sref.count != 1) return "an xltypeSRef with " + std::to_string(op.val.sref.count) + " areas";
      return area_problem(op.val.sref.ref, Traits<Oper>::max_rows, Traits<Oper>::max_columns);
    case xl::xltypeRef: {
      // A null area list is a sheet without cells, as xlSheetId answers.
      if (!op.val.mref.lpmref) return "";
      for (int i = 0; i < op.val.mref.lpmref->count; ++i) {
        const std::string p =
            area_problem(op.val.mref.lpmref->reftbl[i], Traits<Oper>::max_rows, Traits<Oper>::max_columns);
        if (!p.empty()) return p;
      }
      return "";
    }
    default: return "a value of unknown or unsupported type 0x" + [&] {
      char b[16];
      std::snprintf(b, sizeof b, "%x", static_cast<unsigned>(op.xltype));
      return std::string(b);
    }();
  }
}

// Cell values of a rectangle on a sheet (0-based, inclusive).
using CellReader = std::function<Value(std::uintptr_t sheet, long long r1, long long r2, long long c1, long long c2)>;

// A well-formed value as a cell value; references become their cells'
// values (an SRef on `current_sheet`).
template <class Oper>
Value decode(const Oper& op, const CellReader& cells, std::uintptr_t current_sheet) {
  switch (type_of(op)) {
    case xl::xltypeNum: return Value::number(op.val.num);
    case xl::xltypeInt: return Value::number(op.val.w);
    case xl::xltypeBool: return Value::boolean(op.val.xbool != 0);
    case xl::xltypeErr: return Value::error(op.val.err);
    case xl::xltypeNil: return Value::nil();
    case xl::xltypeStr: return Value::text(text_utf8(op.val.str));
    case xl::xltypeSRef: {
      const auto& r = op.val.sref.ref;
      return cells(current_sheet, r.rwFirst, r.rwLast, r.colFirst, r.colLast);
    }
    case xl::xltypeRef: {
      if (!op.val.mref.lpmref || op.val.mref.lpmref->count < 1) return Value::error(xl::xlerrRef);
      const auto& r = op.val.mref.lpmref->reftbl[0];
      return cells(op.val.mref.idSheet, r.rwFirst, r.rwLast, r.colFirst, r.colLast);
    }
    case xl::xltypeMulti: {
      const std::size_t rows = op.val.array.rows;
      const std::size_t columns = op.val.array.columns;
      std::vector<Value> values;
      values.reserve(rows * columns);
      bool all_numbers = true;
      for (std::size_t i = 0; i < rows * columns; ++i) {
        values.push_back(decode(op.val.array.lparray[i], cells, current_sheet));
        all_numbers = all_numbers && values.back().kind == Value::Kind::number;
      }
      if (!all_numbers) return Value::array(rows, columns, std::move(values));
      std::vector<double> numbers;
      numbers.reserve(values.size());
      for (const Value& v : values) numbers.push_back(v.number_value);
      return Value::numbers_array(rows, columns, std::move(numbers));
    }
    default: return Value::missing();
  }
}

// The bytes of a region of memory, to compare later.
struct Region {
  const unsigned char* at;
  std::vector<unsigned char> bytes;
};

inline void keep_region(std::vector<Region>& out, const void* at, std::size_t size) {
  const auto* p = static_cast<const unsigned char*>(at);
  out.push_back(Region{p, std::vector<unsigned char>(p, p + size)});
}

// Records every byte a well-formed value consists of.
template <class Oper>
void snapshot(const Oper& op, std::vector<Region>& out) {
  keep_region(out, &op, sizeof(Oper));
  switch (type_of(op)) {
    case xl::xltypeStr: keep_region(out, op.val.str, counted_bytes<Oper>(text_length(op))); break;
    case xl::xltypeMulti: {
      const std::size_t n = static_cast<std::size_t>(op.val.array.rows) * op.val.array.columns;
      keep_region(out, op.val.array.lparray, n * sizeof(Oper));
      for (std::size_t i = 0; i < n; ++i) {
        const Oper& cell = op.val.array.lparray[i];
        if (type_of(cell) == xl::xltypeStr) keep_region(out, cell.val.str, counted_bytes<Oper>(text_length(cell)));
      }
      break;
    }
    case xl::xltypeRef:
      if (op.val.mref.lpmref) {
        using MRef = typename Traits<Oper>::MRef;
        keep_region(out, op.val.mref.lpmref,
                    offsetof(MRef, reftbl) + op.val.mref.lpmref->count * sizeof(typename Traits<Oper>::Ref));
      }
      break;
    default: break;
  }
}

}  // namespace xlhost::codec

#endif
