#include "platform/load_hook.h"

#include <windows.h>

#include <atomic>

#include "platform/process_creation_win32.h"

namespace KORVEL::platform {

namespace {

std::atomic<bool> host_exiting{false};

}  // namespace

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

bool host_process_exiting() { return host_exiting.load(); }

}  // namespace KORVEL::platform

// The run-time calls this after its own set-up on attach, and before it runs
// the library's static destructors on detach: the registry, torn down by one
// of those destructors, already knows whether the whole process is exiting
// (a non-null reserved argument) or only the library is being unloaded.
extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID reserved) {
    if (reason == DLL_PROCESS_DETACH && reserved != nullptr) {
        KORVEL::platform::host_exiting.store(true);
    }
    return TRUE;
}
