#!/usr/bin/env bash
# Builds the benchmarks in a build folder of their own and runs each once with
# tiny sizes: this checks only that they build and run, not their figures.
# They are programs, not ctest tests: bench/run.sh names them.
source "$(dirname "${BASH_SOURCE[0]}")/../prelude.sh"
KORVEL_BENCH_BUILD=build/bench bash bench/run.sh --quick
