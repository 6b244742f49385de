#ifndef KORVEL_BENCH_SLEEP_COUNTER_H
#define KORVEL_BENCH_SLEEP_COUNTER_H

namespace korvel_bench {

// Sleeps asked of the C library so far (nanosleep, clock_nanosleep, usleep,
// sleep), by anyone in the process, and the seconds they asked for.
struct SleepCount {
    long calls = 0;
    double seconds = 0;
};

SleepCount sleeps_so_far();

}  // namespace korvel_bench

#endif
