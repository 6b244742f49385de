#ifndef KORVEL_PLATFORM_PROCESS_CREATION_WIN32_H
#define KORVEL_PLATFORM_PROCESS_CREATION_WIN32_H

// Windows-only seams of the child-process layer, for its own tests.

#include <windows.h>

#include <chrono>
#include <optional>

namespace KORVEL::platform {

// The call through which every child is created. A test that links the
// platform library may point it at a function that looks at the arguments
// and then calls ::CreateProcessW itself.
using CreateProcessWFunction = BOOL(WINAPI*)(LPCWSTR, LPWSTR, LPSECURITY_ATTRIBUTES, LPSECURITY_ATTRIBUTES, BOOL, DWORD,
                                             LPVOID, LPCWSTR, LPSTARTUPINFOW, LPPROCESS_INFORMATION);
extern CreateProcessWFunction create_process_w;

// True once the library's DllMain has seen DLL_PROCESS_DETACH with a
// non-null reserved argument: the host process itself is exiting.
bool host_process_exiting();

// Once the library's DllMain has seen DLL_PROCESS_DETACH, for whatever
// reason, what is left of the one second that all the unload's waits share
// (zero once it is spent); nothing before.
std::optional<std::chrono::milliseconds> unload_time_left();

}  // namespace KORVEL::platform

#endif
