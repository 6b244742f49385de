#!/usr/bin/env bash
# Builds the benchmarks in a build folder of their own and runs each once with
# tiny sizes: this checks only that they build and run, not their figures.
set -euo pipefail
cd "$(dirname "$0")/../.."
KORVEL_BENCH_BUILD=build/bench bash bench/run.sh --quick
