#ifndef KORVEL_XLKIT_XLKIT_H
#define KORVEL_XLKIT_XLKIT_H

// Everything a worksheet function needs of the kit, in namespace
// KORVEL::xlkit. A function's usual order:
//   XlfExcel& excel = XlfExcel::instance();
//   excel.free_memory();                            // first, outside any try
//   try {
//     if (excel.is_called_by_function_wizard()) return text_result(..., excel.version());
//     XlfOper arg(raw, excel.version());  arg.is_missing() / arg.is_nil() / as_string(arg) ...
//     return text_result(result, excel.version());
//   } catch (const XlfException&) { return nullptr; } ...

#include "platform/excel_abi.h"
#include "xlkit/cell_matrix.h"
#include "xlkit/temp_arena.h"
#include "xlkit/xl_auto.h"
#include "xlkit/xl_types.h"
#include "xlkit/xlf_coerce.h"
#include "xlkit/xlf_exception.h"
#include "xlkit/xlf_excel.h"
#include "xlkit/xlf_func_desc.h"
#include "xlkit/xlf_oper.h"
#include "xlkit/xlf_results.h"

#endif
