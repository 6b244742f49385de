#!/usr/bin/env bash
# The whole suite (every label) once more under AddressSanitizer and
# UndefinedBehaviorSanitizer (asan preset): any report fails its test.
# gnuplot itself is not instrumented; only Korvel's own processes are.
source "$(dirname "${BASH_SOURCE[0]}")/../prelude.sh"
# The stress test of Plots on many threads runs its full 10 s in the tsan
# stage, where races show; here a short run checks the answers.
export KORVEL_THREADS_SECONDS=${KORVEL_THREADS_SECONDS:-3}
korvel_configure asan -DKORVEL_WERROR=ON
cmake --build --preset asan -j "$KORVEL_JOBS"
with_display ctest --preset asan -j "$KORVEL_JOBS"
