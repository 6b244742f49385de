#!/usr/bin/env bash
# Builds the libFuzzer targets (fuzz preset: clang, ASan + UBSan) and runs
# each for a bounded time, all at once, starting from its committed corpus.
# The targets are those of the tests labelled fuzz (each replays its corpus
# once). Any crash, sanitizer report, leak or hang fails the stage and leaves
# the input that caused it in build/fuzz/findings/. -print_funcs=0: naming
# newly covered functions would start the sanitizers' symbolizer as a child
# process in the middle of the worksheet target's check for leftover children.
source "$(dirname "${BASH_SOURCE[0]}")/../prelude.sh"
root=$korvel_root
seconds=${KORVEL_FUZZ_SECONDS:-25}
korvel_configure fuzz -DKORVEL_WERROR=ON
cmake --build --preset fuzz -j "$KORVEL_JOBS"

findings=$root/build/fuzz/findings
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$findings"

mapfile -t fuzzers < <(ctest --test-dir build/fuzz -L '^fuzz$' --show-only=json-v1 |
  python3 -c 'import json, sys; [print(t["command"][0]) for t in json.load(sys.stdin)["tests"] if t.get("command")]')
declare -A pid_of
for exe in "${fuzzers[@]}"; do
  name=${exe##*/korvel_fuzz_}
  mkdir -p "$work/$name"
  (cd "$work" && exec "$exe" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
      -print_final_stats=1 -print_funcs=0 -artifact_prefix="$findings/$name-" \
      "$work/$name" "$root/tests/fuzz/corpus/$name") >"$work/$name.log" 2>&1 &
  pid_of[$name]=$!
done
[ ${#pid_of[@]} -gt 0 ] || { echo "no test is labelled fuzz: no fuzz targets were built"; exit 1; }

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
