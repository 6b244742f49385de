// The well-formedness check of what an add-in hands over.
#include <cstdio>
#include <string>
#include <type_traits>

#include "host/oper_codec.h"

namespace xlhost::codec {

namespace {

// The bounds are widened to long long, so both layouts compare as signed values against the same
// kind of limit. Both ends are inclusive: a single cell has equal first and last, and the last row
// must stay below max_rows. For XLOPER12 a last row of 1048575 passes and 1048576 is reported.
template <class Ref>
std::string area_problem(const Ref& r, long long max_rows, long long max_columns) {
    const long long r1 = r.rwFirst, r2 = r.rwLast, c1 = r.colFirst, c2 = r.colLast;
    if (r1 > r2 || c1 > c2 || r1 < 0 || c1 < 0 || r2 >= max_rows || c2 >= max_columns) {
        return "a reference area with rows " + std::to_string(r.rwFirst) + ".." + std::to_string(r.rwLast) +
               " and columns " + std::to_string(r.colFirst) + ".." + std::to_string(r.colLast);
    }
    return "";
}

}  // namespace

// Answers with the first problem found. Pointers are tested before they are followed and sizes
// before they are used in a loop, so the order of the checks matters.
template <class Oper>
std::string problem(const Oper& op, bool inside_array) {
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
            // The count is read as unsigned, so an XLOPER12 count of 0x8000 arrives here as 32768
            // rather than as a negative number.
            if (length > Traits<Oper>::max_length) {
                return "a counted string of length " + std::to_string(length) + ", more than " +
                       std::to_string(Traits<Oper>::max_length);
            }
            // The branch has to be a compile-time one, because bad_utf16_at takes XCHAR units and
            // would not accept an XLOPER's char pointer. The position is counted from 1 after the
            // count unit: index 0 is reported as unit 1.
            if constexpr (std::is_same_v<Oper, xl::XLOPER12>) {
                const long long at = bad_utf16_at(op.val.str + 1, length);
                if (at >= 0) return "a counted string with an unpaired surrogate at unit " + std::to_string(at + 1);
            }
            return "";
        }
        case xl::xltypeMulti: {
            // This also limits the recursion to one level, since cells are checked with
            // inside_array set.
            if (inside_array) return "an array inside an array";
            const long long rows = op.val.array.rows;
            const long long columns = op.val.array.columns;
            if (rows < 1 || columns < 1 || rows > Traits<Oper>::max_rows || columns > Traits<Oper>::max_columns) {
                return "an array of " + std::to_string(rows) + " x " + std::to_string(columns) + " cells";
            }
            if (!op.val.array.lparray) return "an array with a null cell pointer";
            // The size check above keeps the product at 1048576 * 16384 or less, which fits a long
            // long. Cells are row-major and reported from 1: in a 2 x 3 array, i = 3 is the first
            // cell of the second row, "array cell 4".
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
            // A count of 0 passes, as the loop then has nothing to test; decode answers such a
            // reference with an error value.
            for (int i = 0; i < op.val.mref.lpmref->count; ++i) {
                const std::string p =
                    area_problem(op.val.mref.lpmref->reftbl[i], Traits<Oper>::max_rows, Traits<Oper>::max_columns);
                if (!p.empty()) return p;
            }
            return "";
        }
        // The message shows the whole xltype, memory bits included, although the switch chose by
        // the masked type.
        default:
            return "a value of unknown or unsupported type 0x" + [&] {
                char b[16];
                std::snprintf(b, sizeof b, "%x", static_cast<unsigned>(op.xltype));
                return std::string(b);
            }();
    }
}

// The template body is visible only in this file, so other files link against these two
// instantiations.
template std::string problem(const xl::XLOPER&, bool);
template std::string problem(const xl::XLOPER12&, bool);

}  // namespace xlhost::codec
