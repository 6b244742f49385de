#!/usr/bin/env bash
# Builds Korvel's benchmarks and runs them all, then prints their tables of
# ratios with the machine they ran on.
#   bash bench/run.sh            full run (a few minutes)
#   bash bench/run.sh --quick    smoke run: tiny sizes, one round each
# The build goes to $KORVEL_BENCH_BUILD (default: build/bench in the tree).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${KORVEL_BENCH_BUILD:-$root/build/bench}
args=("$@")
benches=(korvel_bench_data_path korvel_bench_gnuplot_send korvel_bench_end_to_end korvel_bench_call_overhead
         korvel_bench_waits korvel_bench_memory korvel_bench_inline_speed korvel_bench_sheet_calc)

mkdir -p "$build"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKORVEL_BUILD_BENCH=ON \
  -DKORVEL_BUILD_TESTS=OFF -DKORVEL_BUILD_EXAMPLES=OFF >"$build/configure.log" 2>&1 ||
  { cat "$build/configure.log"; exit 1; }
cmake --build "$build" -j "${KORVEL_JOBS:-$(nproc)}" --target korvel_benches >"$build/build.log" 2>&1 ||
  { tail -50 "$build/build.log"; exit 1; }

report=$(mktemp)
trap 'rm -f "$report"' EXIT
{
  echo "## Korvel benchmarks"
  echo
  echo "- date: $(date -u '+%Y-%m-%d %H:%M UTC')"
  echo "- machine: $(nproc) cores, $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2- | sed 's/^ *//'),"\
       "$(free -g | awk '/^Mem:/ {print $2}') GiB memory"
  echo "- build: RelWithDebInfo (the shipped flags), commit $(git -C "$root" rev-parse --short HEAD 2>/dev/null || echo unknown)"
  [ ${#args[@]} -eq 0 ] || echo "- options: ${args[*]}"
} >"$report"

failed=0
for b in "${benches[@]}"; do
  echo "=== $b ${args[*]}" >&2
  # The machines are shared: how loaded this one was as each program began.
  echo "- load average before $b: $(cut -d' ' -f1-3 /proc/loadavg)" >>"$report"
  if ! "$build/bench/$b" "${args[@]}" | tee -a "$report"; then
    echo "=== $b failed" >&2
    failed=1
  fi
done
echo
echo "=================================================================="
cat "$report"
exit $failed
