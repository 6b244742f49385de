#include "engine/time_limits.h"

#include <cmath>

#include "engine/korvel.h"

namespace KORVEL {

namespace {

TimeLimits& limits() {
    static TimeLimits value;
    return value;
}

// A bound that is not a number, or negative, means "do not wait".
double sane(double seconds) {
    return std::isnan(seconds) || seconds < 0 ? 0 : seconds;
}

}  // namespace

const TimeLimits& time_limits() {
    return limits();
}

void set_time_limits(double close_seconds, double write_seconds, double answer_seconds) {
    limits() = TimeLimits{sane(close_seconds), sane(write_seconds), sane(answer_seconds)};
}

}  // namespace KORVEL
