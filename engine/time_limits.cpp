#include "engine/time_limits.h"

#include <cmath>

#include "engine/korvel.h"

namespace KORVEL {

namespace {

TimeLimits& limits() {
    static TimeLimits value;
    return value;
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

const TimeLimits& time_limits() { return limits(); }

void set_time_limits(double close_seconds, double write_seconds, double answer_seconds) {
    limits() = TimeLimits{sane(close_seconds), sane(write_seconds), sane(answer_seconds)};
}

}  // namespace KORVEL
