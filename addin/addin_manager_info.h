#ifndef KORVEL_ADDIN_ADDIN_MANAGER_INFO_H
#define KORVEL_ADDIN_ADDIN_MANAGER_INFO_H

#include "platform/excel_abi.h"
#include "xlkit/xl_types.h"

// Excel's Add-in manager asks these for the add-in's name: action 1 answers
// the text "Korvel", every other action #VALUE!. Excel 2007 and later call
// the version-12 form, older Excel the other. The result is static and is
// never freed; neither calls back into Excel.
XLL_EXPORT xl::XLOPER12* XLL_STDCALL xlAddInManagerInfo12(xl::XLOPER12* action);
XLL_EXPORT xl::XLOPER* XLL_STDCALL xlAddInManagerInfo(xl::XLOPER* action);

#endif
