#ifndef KORVEL_EXPORT_H
#define KORVEL_EXPORT_H

// KORVEL_API marks what leaves the library; everything else is hidden.
#if defined(_WIN32)
#if defined(KORVEL_BUILDING)
#define KORVEL_API __declspec(dllexport)
#else
#define KORVEL_API __declspec(dllimport)
#endif
#else
#define KORVEL_API __attribute__((visibility("default")))
#endif

#endif
