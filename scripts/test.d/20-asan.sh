#!/usr/bin/env bash
# The whole suite once more under AddressSanitizer and UndefinedBehaviorSanitizer
# (asan preset): any report fails its test. gnuplot itself is not instrumented;
# only Korvel's own processes are.
set -euo pipefail
cmake --preset asan >/dev/null
cmake --build --preset asan -j "$KORVEL_JOBS"
xvfb-run -a -s "-screen 0 1280x1024x24" ctest --preset asan -j "$KORVEL_JOBS"
