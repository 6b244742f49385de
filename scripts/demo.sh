#!/usr/bin/env bash
# Sets up the machine, builds Korvel, and draws a real plot with gnuplot.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
bash scripts/setup-debian.sh build
cmake --preset linux >/dev/null
cmake --build --preset linux -j "$(nproc)"
exec bash examples/run-demo.sh
