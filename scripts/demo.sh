#!/usr/bin/env bash
# Sets up the machine, builds Korvel, and draws a real plot with gnuplot.
# Only what is shipped is built (the library, korvel-sheet and the demo
# program), not the test suite. KORVEL_JOBS: how many compile jobs (default:
# every core).
source "$(dirname "${BASH_SOURCE[0]}")/prelude.sh"
bash scripts/setup-debian.sh build
korvel_configure linux
cmake --build --preset linux -j "$KORVEL_JOBS" --target korvel korvel-sheet korvel-demo
exec bash examples/run-demo.sh
