/*
 * Hands positive waits to Sleep and returns at once otherwise.
 */
#include "platform/sleep.h"

#include <windows.h>

namespace KORVEL::platform {

void sleep_milliseconds(int milliseconds) {
    // Cast to DWORD, -1 would become INFINITE and never return.
    if (milliseconds <= 0) {
        return;
    }
    ::Sleep(static_cast<DWORD>(milliseconds));
}

}  // namespace KORVEL::platform
