#include "platform/load_hook.h"

namespace KORVEL::platform {

// The MinGW run-time's DLL entry point runs the dynamic initialisation of the
// library's statics on DLL_PROCESS_ATTACH, inside LoadLibrary (and before
// main for a program linked against the library), so the initialiser of a
// namespace-scope static already runs at the load notification. It runs
// under the loader lock: init may use kernel32 and the C run-time, but must
// not load libraries or call Excel.
int run_at_load(int (*init)()) {
    static const int result = init();
    return result;
}

}  // namespace KORVEL::platform
