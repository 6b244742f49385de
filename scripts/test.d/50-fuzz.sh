#!/usr/bin/env bash
# Builds the libFuzzer targets (fuzz preset: clang, ASan + UBSan) and runs
# each for a bounded time, all at once, starting from its committed corpus.
# Any crash, sanitizer report, leak or hang fails the stage and leaves the
# input that caused it in build/fuzz/findings/. -print_funcs=0: naming newly
# covered functions would start the sanitizers' symbolizer as a child process
# in the middle of the worksheet target's check for leftover children.
set -euo pipefail
root=$(pwd)
seconds=${KORVEL_FUZZ_SECONDS:-25}
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j "$KORVEL_JOBS"

bin=$root/build/fuzz/tests/fuzz
findings=$root/build/fuzz/findings
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$findings"

declare -A pid_of
for exe in "$bin"/korvel_fuzz_*; do
  [ -x "$exe" ] || continue
  name=${exe##*/korvel_fuzz_}
  mkdir -p "$work/$name"
  (cd "$work" && exec "$exe" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
      -print_final_stats=1 -print_funcs=0 -artifact_prefix="$findings/$name-" \
      "$work/$name" "$root/tests/fuzz/corpus/$name") >"$work/$name.log" 2>&1 &
  pid_of[$name]=$!
done
[ ${#pid_of[@]} -gt 0 ] || { echo "no fuzz targets were built"; exit 1; }

failed=0
for name in $(printf '%s\n' "${!pid_of[@]}" | sort); do
  if wait "${pid_of[$name]}"; then
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$work/$name.log")
    echo "fuzz $name: ${runs:-?} inputs in ${seconds}s, no finding"
  else
    failed=1
    echo "fuzz $name: FAILED; the input is in $findings/, the end of its log:"
    tail -n 60 "$work/$name.log"
  fi
done
exit $failed
