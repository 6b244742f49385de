#!/usr/bin/env bash
# Runs each benchmark once with tiny sizes: this checks only that they build
# and run, not their figures. They build in the linux tree with the rest
# (korvel_linux_tree), so this stage compiles nothing the linux stage has not;
# bench/run.sh is the full run, in a folder of its own.
source "$(dirname "${BASH_SOURCE[0]}")/../prelude.sh"
korvel_linux_tree
mapfile -t benches < <(find build/linux/bench -maxdepth 1 -type f -executable -name 'korvel_bench_*' | sort)
[ ${#benches[@]} -gt 0 ] || { echo "bench smoke: no benchmark was built in build/linux/bench"; exit 1; }
for b in "${benches[@]}"; do
  echo "--- ${b##*/} --quick"
  "$b" --quick
done
