// Byte snapshots of returned values, to see whether the add-in changed them
// before the next call.
#include <cstddef>
#include <vector>

#include "host/oper_codec.h"

namespace xlhost::codec {

namespace {

// Copies the bytes and remembers where they came from. A later comparison reads that address
// again, so the memory must still exist then.
void keep_region(std::vector<Region>& out, const void* at, std::size_t size) {
    const auto* p = static_cast<const unsigned char*>(at);
    out.push_back(Region{p, std::vector<unsigned char>(p, p + size)});
}

}  // namespace

// Expects a value that problem() accepted, as counts and pointers are used as they stand. The
// value's own bytes come first, so a changed type, size or pointer shows as well.
template <class Oper>
void snapshot(const Oper& op, std::vector<Region>& out) {
    keep_region(out, &op, sizeof(Oper));
    switch (type_of(op)) {
        case xl::xltypeStr: keep_region(out, op.val.str, counted_bytes<Oper>(text_length(op))); break;
        case xl::xltypeMulti: {
            // Widened before multiplying: 1048576 x 16384 cells would overflow a 32-bit int.
            const std::size_t n = static_cast<std::size_t>(op.val.array.rows) * op.val.array.columns;
            keep_region(out, op.val.array.lparray, n * sizeof(Oper));
            for (std::size_t i = 0; i < n; ++i) {
                const Oper& cell = op.val.array.lparray[i];
                // The cell itself is already in the region above, but its characters lie elsewhere
                // and need their own.
                if (type_of(cell) == xl::xltypeStr)
                    keep_region(out, cell.val.str, counted_bytes<Oper>(text_length(cell)));
            }
            break;
        }
        case xl::xltypeRef:
            if (op.val.mref.lpmref) {
                using MRef = typename Traits<Oper>::MRef;
                // The size is the part before the areas plus `count` areas, whatever length reftbl
                // is declared with.
                keep_region(out, op.val.mref.lpmref,
                            offsetof(MRef, reftbl) + op.val.mref.lpmref->count * sizeof(typename Traits<Oper>::Ref));
            }
            break;
        default: break;
    }
}

template void snapshot(const xl::XLOPER&, std::vector<Region>&);
template void snapshot(const xl::XLOPER12&, std::vector<Region>&);

}  // namespace xlhost::codec
