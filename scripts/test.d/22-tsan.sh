#!/usr/bin/env bash
# The engine's and the registry's tests under ThreadSanitizer (tsan preset),
# among them the stress test of Plots on many threads. Only those test
# programs are built. Any report fails its test (exit code 66); gnuplot
# itself is not instrumented, only Korvel's own processes are.
source "$(dirname "${BASH_SOURCE[0]}")/../prelude.sh"
korvel_configure tsan -DKORVEL_WERROR=ON
cmake --build --preset tsan -j "$KORVEL_JOBS"
with_display ctest --preset tsan -j "$KORVEL_JOBS"
