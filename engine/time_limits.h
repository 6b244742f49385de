#ifndef KORVEL_ENGINE_TIME_LIMITS_H
#define KORVEL_ENGINE_TIME_LIMITS_H

// The process-wide bounds that set_time_limits sets, in seconds.

namespace KORVEL {

struct TimeLimits {
    double close_seconds = 10;   // how long a closed gnuplot gets to end by itself
    double write_seconds = 30;   // how long a write may make no progress
    double answer_seconds = 10;  // how long a query waits for gnuplot's answers
};

// The bounds in force now, as a copy: another thread may set new ones
// meanwhile, and a wait keeps the bound it started with.
TimeLimits time_limits();

}  // namespace KORVEL

#endif
