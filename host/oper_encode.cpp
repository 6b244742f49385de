// Cell values into XLOPER / XLOPER12, each value's memory in one block.
#include <cstring>
#include <string>
#include <vector>

#include "host/oper_codec.h"

namespace xlhost::codec {

namespace {

// The caller provides counted_bytes of room at `at`. The value only points into that memory; the
// block list keeps ownership.
template <class Oper, class Units>
void write_counted(Oper& op, unsigned char* at, const Units& units) {
    auto* chars = reinterpret_cast<typename Traits<Oper>::Char*>(at);
    chars[0] = static_cast<typename Traits<Oper>::Char>(units.size());
    std::memcpy(chars + 1, units.data(), units.size() * sizeof(chars[0]));
    op.xltype = xl::xltypeStr;
    op.val.str = chars;
}

// A cell value other than a text, which takes room of its own.
template <class Oper>
void fill_cell(Oper& op, const CellValue& v) {
    switch (v.kind()) {
        case CellValue::Kind::empty: op.xltype = xl::xltypeNil; break;
        case CellValue::Kind::number:
            op.xltype = xl::xltypeNum;
            op.val.num = v.number();
            break;
        case CellValue::Kind::boolean:
            op.xltype = xl::xltypeBool;
            op.val.xbool = v.boolean() ? 1 : 0;
            break;
        case CellValue::Kind::error:
            op.xltype = xl::xltypeErr;
            // The cast takes the field's own type, so the same line serves both layouts.
            op.val.err = static_cast<decltype(op.val.err)>(v.error());
            break;
        // Texts need room that only the caller can provide, so fill handles them before it gets
        // here.
        case CellValue::Kind::text: throw HostError("not a scalar value");
    }
}

}  // namespace

template <class Oper>
void fill(Oper& op, const Value& v, Blocks& blocks) {
    // Clearing first means that a throw further down leaves an empty value, not a half-written
    // one.
    op = Oper{};
    if (v.kind() == Value::Kind::text) {
        const auto units = text_units(&op, v.text_value());
        write_counted(op, allocate(blocks, counted_bytes<Oper>(units.size())), units);
        return;
    }
    if (v.kind() == Value::Kind::missing) {
        op.xltype = xl::xltypeMissing;
        return;
    }
    if (v.kind() != Value::Kind::array) return fill_cell(op, v.scalar());
    if (static_cast<long long>(v.rows()) > Traits<Oper>::max_rows ||
        static_cast<long long>(v.columns()) > Traits<Oper>::max_columns) {
        throw HostError("an array of " + std::to_string(v.rows()) + " x " + std::to_string(v.columns()) +
                        " cells does not fit an " + Traits<Oper>::name);
    }
    const std::size_t n = v.rows() * v.columns();
    using Units = decltype(text_units(&op, std::string()));
    // A compact number array has no general cells, so `texts` stays empty and the sizing loop does
    // not run. Otherwise this first pass converts each text once and adds up the room needed,
    // because the block cannot grow after cells point into it.
    std::vector<Units> texts(v.cells().empty() ? 0 : n);
    std::size_t text_bytes = 0;
    for (std::size_t i = 0; i < texts.size(); ++i) {
        if (v.cells()[i].is(CellValue::Kind::text)) {
            texts[i] = text_units(&op, v.cells()[i].text());
            // Each text is rounded up to a multiple of 8 bytes, so the next one starts at a
            // multiple of 8 from the first. An XLOPER12 text of 4 units needs 10 bytes and takes
            // 16. The second pass must advance by the same formula, or texts would overlap or run
            // past the block.
            text_bytes += (counted_bytes<Oper>(texts[i].size()) + 7) / 8 * 8;
        }
    }
    // The cells come first and the texts follow, so freeing this one block releases the whole
    // array.
    unsigned char* block = allocate(blocks, n * sizeof(Oper) + text_bytes);
    auto* cells = reinterpret_cast<Oper*>(block);
    unsigned char* strings = block + n * sizeof(Oper);
    for (std::size_t i = 0; i < n; ++i) {
        Oper& cell = cells[i];
        // Empty general cells mean that the numbers are held compactly, and `texts` must not be
        // indexed then.
        if (v.cells().empty()) {
            cell.xltype = xl::xltypeNum;
            cell.val.num = v.numbers()[i];
        } else if (v.cells()[i].is(CellValue::Kind::text)) {
            write_counted(cell, strings, texts[i]);
            strings += (counted_bytes<Oper>(texts[i].size()) + 7) / 8 * 8;
        } else {
            fill_cell(cell, v.cells()[i]);
        }
    }
    op.xltype = xl::xltypeMulti;
    op.val.array.lparray = cells;
    // The limits checked above keep these narrowing casts from losing anything.
    op.val.array.rows = static_cast<decltype(op.val.array.rows)>(v.rows());
    op.val.array.columns = static_cast<decltype(op.val.array.columns)>(v.columns());
}

template void fill(xl::XLOPER&, const Value&, Blocks&);
template void fill(xl::XLOPER12&, const Value&, Blocks&);

}  // namespace xlhost::codec
