#!/usr/bin/env bash
# Build with the linux preset and run the suite against real gnuplot on one
# virtual display for the whole run.
set -euo pipefail
cmake --preset linux
cmake --build --preset linux -j "$KORVEL_JOBS"
xvfb-run -a -s "-screen 0 1280x1024x24" ctest --preset linux -j "$KORVEL_JOBS"
