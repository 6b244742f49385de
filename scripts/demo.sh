#!/usr/bin/env bash
# Sets up the machine, builds Korvel, and draws a real plot with gnuplot.
# Only what is shipped is built (the library, korvel-sheet and the demo
# program), not the test suite.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
bash scripts/setup-debian.sh build
cmake --preset linux >/dev/null
cmake --build --preset linux -j "$(nproc)" --target korvel korvel-sheet korvel-demo
exec bash examples/run-demo.sh
