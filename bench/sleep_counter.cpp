// Counts every sleep the process asks the C library for. The benchmark
// executable defines the C library's sleep functions itself and exports them
// (ENABLE_EXPORTS, and default visibility against the project's hidden
// preset), so calls from libkorvel.so reach these first; each counts the call
// and its requested time, then forwards to the real function.

#include "sleep_counter.h"

#include <dlfcn.h>
#include <time.h>
#include <unistd.h>

#include <atomic>

namespace {

std::atomic<long> calls{0};
std::atomic<long long> requested_ns{0};

void count(long long ns) {
    calls.fetch_add(1);
    requested_ns.fetch_add(ns);
}

long long nanoseconds(const timespec* t) {
    return t == nullptr ? 0 : static_cast<long long>(t->tv_sec) * 1000000000LL + t->tv_nsec;
}

template <class Fn>
Fn real(const char* name) {
    return reinterpret_cast<Fn>(dlsym(RTLD_NEXT, name));
}

}  // namespace

namespace korvel_bench {

SleepCount sleeps_so_far() { return {calls.load(), static_cast<double>(requested_ns.load()) * 1e-9}; }

}  // namespace korvel_bench

#define KORVEL_BENCH_EXPORTED __attribute__((visibility("default")))

extern "C" {

KORVEL_BENCH_EXPORTED int nanosleep(const timespec* request, timespec* remain) {
    count(nanoseconds(request));
    static const auto next = real<int (*)(const timespec*, timespec*)>("nanosleep");
    return next(request, remain);
}

KORVEL_BENCH_EXPORTED int clock_nanosleep(clockid_t clock, int flags, const timespec* request, timespec* remain) {
    count(flags == 0 ? nanoseconds(request) : 0);
    static const auto next = real<int (*)(clockid_t, int, const timespec*, timespec*)>("clock_nanosleep");
    return next(clock, flags, request, remain);
}

KORVEL_BENCH_EXPORTED int usleep(useconds_t microseconds) {
    count(static_cast<long long>(microseconds) * 1000);
    static const auto next = real<int (*)(useconds_t)>("usleep");
    return next(microseconds);
}

KORVEL_BENCH_EXPORTED unsigned int sleep(unsigned int seconds) {
    count(static_cast<long long>(seconds) * 1000000000LL);
    static const auto next = real<unsigned int (*)(unsigned int)>("sleep");
    return next(seconds);
}

}  // extern "C"
