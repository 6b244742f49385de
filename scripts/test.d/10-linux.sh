#!/usr/bin/env bash
# Build with the linux preset (with the benchmarks, which the bench smoke
# stage runs) and run the whole suite (every label) against real gnuplot on
# one virtual display for the whole run.
source "$(dirname "${BASH_SOURCE[0]}")/../prelude.sh"
# The stress test of Plots on many threads runs its full 10 s in the tsan
# stage, where races show; here a short run checks the answers.
export KORVEL_THREADS_SECONDS=${KORVEL_THREADS_SECONDS:-3}
korvel_linux_tree
with_display ctest --preset linux -j "$KORVEL_JOBS"
