// XLOPER / XLOPER12 back into cell values.
#include <utility>
#include <vector>

#include "host/oper_codec.h"

namespace xlhost::codec {

// Relies on problem() having accepted the value: text, cell and area pointers are followed with
// little or no further checking.
template <class Oper>
Value decode(const Oper& op, const CellReader& cells, std::uintptr_t current_sheet) {
    switch (type_of(op)) {
        case xl::xltypeNum: return Value::number(op.val.num);
        // Integers become ordinary numbers, so nothing later can tell them from xltypeNum.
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
            // With no area there is nothing to read, so a null or empty list becomes a reference
            // error instead of a call to the reader.
            if (!op.val.mref.lpmref || op.val.mref.lpmref->count < 1) return Value::error(xl::xlerrRef);
            // Only the first area is read, on the sheet the value itself names; further areas have
            // no effect on the result.
            const auto& r = op.val.mref.lpmref->reftbl[0];
            return cells(op.val.mref.idSheet, r.rwFirst, r.rwLast, r.colFirst, r.colLast);
        }
        case xl::xltypeMulti: {
            const std::size_t rows = op.val.array.rows;
            const std::size_t columns = op.val.array.columns;
            std::vector<Value> values;
            values.reserve(rows * columns);
            // The kind is judged after decoding, so integers count as numbers too. One text, empty
            // or missing cell is enough to keep the general storage: {1,2} is stored compactly,
            // {1,"a"} is not.
            bool all_numbers = true;
            for (std::size_t i = 0; i < rows * columns; ++i) {
                values.push_back(decode(op.val.array.lparray[i], cells, current_sheet));
                all_numbers = all_numbers && values.back().kind() == Value::Kind::number;
            }
            // A cell whose reference reads as an array makes this call throw HostError, since
            // arrays do not nest.
            if (!all_numbers) return Value::array(rows, columns, std::move(values));
            std::vector<double> numbers;
            numbers.reserve(values.size());
            for (const Value& v : values) numbers.push_back(v.number_value());
            return Value::numbers_array(rows, columns, std::move(numbers));
        }
        // An omitted argument arrives here, as does a type without a case of its own.
        default: return Value::missing();
    }
}

template Value decode(const xl::XLOPER&, const CellReader&, std::uintptr_t);
template Value decode(const xl::XLOPER12&, const CellReader&, std::uintptr_t);

}  // namespace xlhost::codec
