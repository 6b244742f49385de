#ifndef KORVEL_PLATFORM_EXCEL_ABI_H
#define KORVEL_PLATFORM_EXCEL_ABI_H

// How Excel's entry points and callbacks are declared on each platform.
// XLL_EXPORT goes in front of an entry point that Excel (or a host) looks up
// by its plain name; XLL_STDCALL goes between the return type and the name of
// every entry point and callback. 32-bit Windows uses __stdcall for all of
// them; 64-bit Windows and Linux have a single calling convention.
#if defined(_WIN32)
#define XLL_EXPORT extern "C" __declspec(dllexport)
#define XLL_STDCALL __stdcall
#else
#define XLL_EXPORT extern "C" __attribute__((visibility("default")))
#define XLL_STDCALL
#endif

#endif
