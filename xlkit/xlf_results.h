#ifndef KORVEL_XLKIT_XLF_RESULTS_H
#define KORVEL_XLKIT_XLF_RESULTS_H

// Results for a worksheet function to return to Excel, built as XLOPER12s
// for `version` 12 and as XLOPERs for any other. Each lives in the kit's
// temporary memory (temp_arena.h) until the next free_temp_memory.

#include <string_view>

#include "xlkit/cell_matrix.h"
#include "xlkit/xlf_oper.h"

namespace KORVEL::xlkit {

// A text; under version 4 cut to its first 254 bytes (never inside a
// character); under version 12 converted to UTF-16 (std::runtime_error for
// invalid narrow text) and cut to 32767 units.
LPXLFOPER text_result(std::string_view narrow, int version);
// An error value, e.g. 15 for #VALUE!.
LPXLFOPER error_result(int code, int version);
// An Excel array of the same cells (#VALUE! for a matrix without cells).
LPXLFOPER matrix_result(const CellMatrix& matrix, int version);

}  // namespace KORVEL::xlkit

#endif
