#include "engine/time_limits.h"

#include <cmath>
#include <mutex>

#include "engine/korvel.h"

namespace KORVEL {

namespace {

// The bounds and their lock: set_time_limits may run on one thread while
// another's Plot reads a bound for its wait, so each reader takes a copy.
struct LockedLimits {
    std::mutex lock;
    TimeLimits value;
};

LockedLimits& limits() {
    static LockedLimits limits;
    return limits;
}

// The longest bound kept: about four months, which still fits the clock's
// nanoseconds when added to now (a larger one, or infinity, would overflow
// them and make every wait end at once).
constexpr double longest_seconds = 1e7;

// A bound that is not a number, or negative, means "do not wait"; a larger
// one than the clock can hold means "as long as it can".
double sane(double seconds) {
    if (std::isnan(seconds) || seconds < 0) {
        return 0;
    }
    return seconds < longest_seconds ? seconds : longest_seconds;
}

}  // namespace

TimeLimits time_limits() {
    LockedLimits& locked = limits();
    const std::lock_guard<std::mutex> held(locked.lock);
    return locked.value;
}

void set_time_limits(double close_seconds, double write_seconds, double answer_seconds) {
    const TimeLimits sane_limits{sane(close_seconds), sane(write_seconds), sane(answer_seconds)};
    LockedLimits& locked = limits();
    const std::lock_guard<std::mutex> held(locked.lock);
    locked.value = sane_limits;
}

}  // namespace KORVEL
