#ifndef KORVEL_TESTS_SUPPORT_EXCEL_MEMORY_H
#define KORVEL_TESTS_SUPPORT_EXCEL_MEMORY_H

#include "xlkit/xl_types.h"

namespace korvel_test {

// The block of memory an Excel value points into (a text's characters, an
// array's cells, a reference's areas), or null for a value that holds none:
// what a fake Excel hands out for a result and expects back through xlFree.
template <class Oper>
const void* excel_memory_of(const Oper& op) {
    switch (op.xltype & xl::xltypeMask) {
        case xl::xltypeStr: return op.val.str;
        case xl::xltypeMulti: return op.val.array.lparray;
        case xl::xltypeRef: return op.val.mref.lpmref;
        default: return nullptr;
    }
}

}  // namespace korvel_test

#endif
