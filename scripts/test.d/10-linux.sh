#!/usr/bin/env bash
# Build with the linux preset and run the whole suite (every label) against
# real gnuplot on one virtual display for the whole run.
source "$(dirname "${BASH_SOURCE[0]}")/../prelude.sh"
cmake --preset linux
cmake --build --preset linux -j "$KORVEL_JOBS"
with_display ctest --preset linux -j "$KORVEL_JOBS"
