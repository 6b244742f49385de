#include "platform/load_hook.h"

#include <windows.h>

#include <atomic>
#include <chrono>

#include "platform/process_creation_win32.h"

namespace KORVEL::platform {

namespace {

using UnloadClock = std::chrono::steady_clock;

std::atomic<bool> host_exiting{false};
std::atomic<bool> detaching{false};
// When DLL_PROCESS_DETACH arrived, in the clock's ticks.
std::atomic<UnloadClock::rep> detach_started{0};

// All the waits of one unload together: the host holds the loader lock
// meanwhile, so every other thread of Excel that loads a library waits too.
constexpr std::chrono::milliseconds unload_budget{1000};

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

std::optional<std::chrono::milliseconds> unload_time_left() {
    if (!detaching.load()) {
        return std::nullopt;
    }
    const UnloadClock::time_point started{UnloadClock::duration(detach_started.load())};
    const auto spent = std::chrono::duration_cast<std::chrono::milliseconds>(UnloadClock::now() - started);
    return spent >= unload_budget ? std::chrono::milliseconds(0) : unload_budget - spent;
}

}  // namespace KORVEL::platform

// The run-time calls this after its own set-up on attach, and before it runs
// the library's static destructors on detach: the registry, torn down by one
// of those destructors, already knows that the library is going and since
// when, and whether the whole process is exiting (a non-null reserved
// argument) or only the library is being unloaded. Either way the unload
// runs under the loader lock, so its waits share one short budget.
extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID reserved) {
    if (reason == DLL_PROCESS_DETACH) {
        using namespace KORVEL::platform;
        if (!detaching.load()) {
            detach_started.store(UnloadClock::now().time_since_epoch().count());
            detaching.store(true);
        }
        if (reserved != nullptr) host_exiting.store(true);
    }
    return TRUE;
}
