// Broken: calls Excel from static initialisation, while the host is still
// loading it, which Excel does not allow.
#include <dlfcn.h>

#include "xlkit/xl_types.h"

namespace {
struct CallWhileLoading {
  CallWhileLoading() {
    auto callback = reinterpret_cast<xl::Excel4vProc>(dlsym(RTLD_DEFAULT, "Excel4v"));
    xl::XLOPER result{};
    if (callback) callback(xl::xlGetName, &result, 0, nullptr);
  }
} call_while_loading;
}  // namespace

XLL_EXPORT int XLL_STDCALL xlAutoOpen(void) { return 1; }
XLL_EXPORT int XLL_STDCALL xlAutoClose(void) { return 1; }
