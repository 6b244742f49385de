#ifndef KORVEL_XLKIT_XLKIT_H
#define KORVEL_XLKIT_XLKIT_H

// Everything a worksheet function needs of the kit. A function's usual order:
//   XlfExcel::instance().free_memory();            // first, outside any try
//   try {
//     if (XlfExcel::instance().is_called_by_function_wizard()) return XlfOper::text_result(...);
//     XlfOper arg(raw);  arg.is_missing() / arg.is_nil() / arg.as_string() ...
//     return XlfOper::text_result(result);
//   } catch (const XlfException&) { return nullptr; } ...
//   arg.release() on every way out.

#include "platform/excel_abi.h"
#include "xlkit/cell_matrix.h"
#include "xlkit/xl_auto.h"
#include "xlkit/xl_types.h"
#include "xlkit/xlf_exception.h"
#include "xlkit/xlf_excel.h"
#include "xlkit/xlf_func_desc.h"
#include "xlkit/xlf_oper.h"

#endif
