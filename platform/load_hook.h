#ifndef KORVEL_PLATFORM_LOAD_HOOK_H
#define KORVEL_PLATFORM_LOAD_HOOK_H

namespace KORVEL::platform {

// Runs init while the library is being loaded and returns its result: before
// main for a program that links the library, inside dlopen / LoadLibrary for
// a host that loads it. Call it only from the initialiser of one
// namespace-scope static; it runs init once even if called again.
int run_at_load(int (*init)());

}  // namespace KORVEL::platform

#endif
