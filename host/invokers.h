#ifndef KORVEL_HOST_INVOKERS_H
#define KORVEL_HOST_INVOKERS_H

// Calling a worksheet function whose argument count is known only at run
// time: one call shape per count, all of untyped pointers, as the P and Q
// letters pass them.

#include <cstddef>

namespace xlhost {

// The most arguments a registered function may take here.
constexpr std::size_t max_arguments = 32;

// Calls `fn` with args[0..n) (n at most max_arguments) and returns its result.
void* invoke_worksheet_function(void* fn, std::size_t n, void* const* args);

}  // namespace xlhost

#endif
