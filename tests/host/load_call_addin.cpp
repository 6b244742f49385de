// Broken: calls Excel from static initialisation, while the host is still
// loading it, which Excel does not allow.
#include "platform/excel_callbacks.h"
#include "xlkit/xl_types.h"

namespace {
struct CallWhileLoading {
    CallWhileLoading() {
        const KORVEL::platform::ExcelLink link = KORVEL::platform::find_excel_link();
        if (auto callback12 = reinterpret_cast<xl::MdCallBack12Proc>(link.md_callback12)) {
            xl::XLOPER12 result{};
            callback12(xl::xlGetName, 0, nullptr, &result);
        } else if (auto callback4 = reinterpret_cast<xl::Excel4vProc>(link.excel4v)) {
            xl::XLOPER result{};
            callback4(xl::xlGetName, &result, 0, nullptr);
        }
    }
} call_while_loading;
}  // namespace

XLL_EXPORT int XLL_STDCALL xlAutoOpen(void) { return 1; }
XLL_EXPORT int XLL_STDCALL xlAutoClose(void) { return 1; }
