/*
 * Turns C++ values into XLOPERs or XLOPER12s that a worksheet function can return to Excel. The
 * public functions pick the struct type from the version and pass on to a template, which takes
 * one block from temp_memory and places in it everything the result points to. A matrix needs two
 * passes: the first encodes and measures its texts, as the block's size must be known before the
 * second writes the cells.
 */
#include "xlkit/xlf_results.h"

#include <new>
#include <stdexcept>
#include <variant>
#include <vector>

#include "xlkit/oper_traits.h"
#include "xlkit/temp_arena.h"

namespace KORVEL::xlkit {

using namespace detail;

namespace {

// The longest text a worksheet result may carry under version 4.
constexpr std::size_t max_result_text4 = 254;

template <class Oper>
LPXLFOPER text_result_as(std::string_view narrow) {
    const std::size_t limit = OperTraits<Oper>::version == 4 ? max_result_text4 : OperTraits<Oper>::max_length;
    const auto units = encode_units(static_cast<const Oper*>(nullptr), narrow, limit);
    void* block = temp_memory(sizeof(Oper) + counted_bytes<Oper>(units.size()));
    Oper* op = place<Oper>(block);
    set_counted_text(*op, static_cast<unsigned char*>(block) + sizeof(Oper), units);
    return op;
}

template <class Oper>
LPXLFOPER error_result_as(int code) {
    Oper* op = place<Oper>(temp_memory(sizeof(Oper)));
    op->xltype = xl::xltypeErr;
    op->val.err = static_cast<decltype(op->val.err)>(code);
    return op;
}

// The last branch takes whatever the tests above it do not match. The matrix code handles strings
// before calling this, so a text does not end up as an empty cell.
template <class Oper>
void set_scalar(Oper& op, const CellValue& cell) {
    if (const double* d = std::get_if<double>(&cell)) {
        op.xltype = xl::xltypeNum;
        op.val.num = *d;
    } else if (const bool* b = std::get_if<bool>(&cell)) {
        op.xltype = xl::xltypeBool;
        op.val.xbool = *b ? 1 : 0;
    } else if (const CellError* e = std::get_if<CellError>(&cell)) {
        op.xltype = xl::xltypeErr;
        op.val.err = static_cast<decltype(op.val.err)>(e->code);
    } else {
        op.xltype = xl::xltypeNil;
    }
}

// One block: the array value, its cells, then the cells' counted strings. A
// text cell that is not valid narrow text shows #VALUE! rather than failing
// the whole result.
template <class Oper>
LPXLFOPER matrix_result_as(const CellMatrix& m) {
    const std::size_t rows = m.rows();
    const std::size_t columns = m.columns();
    // A matrix beyond the version's row or column limit becomes a single #VALUE! as well, rather
    // than being cut.
    if (rows == 0 || columns == 0 || rows > OperTraits<Oper>::max_rows || columns > OperTraits<Oper>::max_columns) {
        return error_result_as<Oper>(xl::xlerrValue);
    }
    using Units = decltype(encode_units(static_cast<const Oper*>(nullptr), "", 0));
    // Kept for the second pass, so each string is converted once and the size measured is the size
    // written.
    std::vector<Units> texts(rows * columns);
    std::vector<bool> bad(rows * columns, false);
    std::size_t text_bytes = 0;
    for (std::size_t i = 0; i < rows * columns; ++i) {
        if (const std::string* s = std::get_if<std::string>(&m(i / columns, i % columns))) {
            try {
                texts[i] = encode_units(static_cast<const Oper*>(nullptr), *s, OperTraits<Oper>::max_length);
            } catch (const std::runtime_error&) {
                // A bad cell adds nothing to text_bytes, so the second pass must not advance the
                // string pointer for it either.
                bad[i] = true;
                continue;
            }
            // Keep each string aligned like the cells so the block stays tidy.
            text_bytes += (counted_bytes<Oper>(texts[i].size()) + alignof(Oper) - 1) / alignof(Oper) * alignof(Oper);
        }
    }
    // The extra struct is the array value itself: a 2 by 3 matrix takes 7 structs, followed by the
    // strings.
    auto* block = static_cast<unsigned char*>(temp_memory(sizeof(Oper) * (1 + rows * columns) + text_bytes));
    Oper* op = place<Oper>(block);
    Oper* cells = reinterpret_cast<Oper*>(block + sizeof(Oper));
    unsigned char* strings = block + sizeof(Oper) * (1 + rows * columns);
    for (std::size_t i = 0; i < rows * columns; ++i) {
        Oper* cell = place<Oper>(cells + i);
        // Cells are stored row by row: with 3 columns, index 4 is row 1, column 1, counted from 0.
        const CellValue& value = m(i / columns, i % columns);
        // Tested first because the matrix still holds a string here, which would pass the next
        // test with an empty encoded text.
        if (bad[i]) {
            cell->xltype = xl::xltypeErr;
            cell->val.err = xl::xlerrValue;
        } else if (std::holds_alternative<std::string>(value)) {
            set_counted_text(*cell, strings, texts[i]);
            // Must advance by the same rounded size that the first pass added, or strings would
            // overlap or run past the block. With an alignment of 8, a 13-byte string takes up 16
            // bytes.
            strings += (counted_bytes<Oper>(texts[i].size()) + alignof(Oper) - 1) / alignof(Oper) * alignof(Oper);
        } else {
            set_scalar(*cell, value);
        }
    }
    op->xltype = xl::xltypeMulti;
    op->val.array.lparray = cells;
    op->val.array.rows = static_cast<decltype(op->val.array.rows)>(rows);
    op->val.array.columns = static_cast<decltype(op->val.array.columns)>(columns);
    return op;
}

}  // namespace

LPXLFOPER text_result(std::string_view narrow, int version) {
    if (version == 12) return text_result_as<xl::XLOPER12>(narrow);
    return text_result_as<xl::XLOPER>(narrow);
}

LPXLFOPER error_result(int code, int version) {
    if (version == 12) return error_result_as<xl::XLOPER12>(code);
    return error_result_as<xl::XLOPER>(code);
}

LPXLFOPER matrix_result(const CellMatrix& matrix, int version) {
    if (version == 12) return matrix_result_as<xl::XLOPER12>(matrix);
    return matrix_result_as<xl::XLOPER>(matrix);
}

}  // namespace KORVEL::xlkit
