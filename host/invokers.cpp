/*
 * Turns an argument count known at run time into a call with a fixed signature, by indexing a
 * compile-time table whose entry N calls the function with N pointers.
 */
#include "host/invokers.h"

#include <array>
#include <utility>

#include "xlkit/xl_types.h"

namespace xlhost {

namespace {

using Invoker = void* (*)(void*, void* const*);

// Ignores its index: it exists so that a pack of N indices expands to N pointer parameters.
template <std::size_t I>
using Pointer = void*;

template <std::size_t... I>
void* invoke(void* fn, void* const* args, std::index_sequence<I...>) {
    using Fn = void*(XLL_STDCALL*)(Pointer<I>...);
    return reinterpret_cast<Fn>(fn)(args[I]...);
}

template <std::size_t N>
void* invoke_n(void* fn, void* const* args) {
    return invoke(fn, args, std::make_index_sequence<N>{});
}

template <std::size_t... N>
constexpr std::array<Invoker, sizeof...(N)> make_invokers(std::index_sequence<N...>) {
    return {&invoke_n<N>...};
}

// One entry more than max_arguments, because a function may take none: with 32 the counts run from
// 0 to 32.
constexpr auto invokers = make_invokers(std::make_index_sequence<max_arguments + 1>{});

}  // namespace

void* invoke_worksheet_function(void* fn, std::size_t n, void* const* args) { return invokers[n](fn, args); }

}  // namespace xlhost
