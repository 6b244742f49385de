#!/usr/bin/env bash
# Wall time of korvel-sheet on books of 1, 5 and 10 plots, each drawing the
# same 25,000 rows with PlotVec into a PNG of its own: the plots' gnuplots
# work side by side, so the 10-plot book should cost little more than the
# 1-plot book on a machine with 10 free cores. Prints a Markdown table of
# the median of the runs, with the cores and the load as the runs began.
#   bash bench/sheet_plots.sh            25,000 rows, 7 runs a book
#   bash bench/sheet_plots.sh --quick    1,000 rows, 2 runs (smoke run)
# The program is $KORVEL_SHEET, else the one in $KORVEL_BENCH_BUILD (default
# build/bench), built there when missing.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
rows=25000
runs=7
[ "${1:-}" = --quick ] && { rows=1000; runs=2; }

source "$root/bench/sheet_program.sh"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Columns A and B hold the rows; plot k takes column C+k, rows 1 to 6:
# PlotCreate, the terminal, the output, plot '-', PlotVec, unset output.
book() {  # plots rows
  awk -v plots="$1" -v n="$2" 'BEGIN {
    cols = "CDEFGHIJKL"
    for (r = 1; r <= n; ++r) {
      line = sprintf("%.6f,%.6f", r * 0.001, sin(r * 0.001))
      for (k = 0; k < plots && r <= 6; ++k) {
        c = substr(cols, k + 1, 1)
        if (r == 1) f = sprintf("=PlotCreate(\"\"P%d\"\",FALSE,640,480)", k)
        if (r == 2) f = sprintf("=PlotCommand(%s1,\"\"set terminal pngcairo size 640,480\"\")", c)
        if (r == 3) f = sprintf("=PlotCommand(%s2,\"\"set output '\''p%d.png'\''\"\")", c, k)
        if (r == 4) f = sprintf("=PlotCommand(%s3,\"\"plot '\''-'\'' using 1:2 with lines\"\")", c)
        if (r == 5) f = sprintf("=PlotVec(%s4,,A1:A%d,B1:B%d)", c, n, n)
        if (r == 6) f = sprintf("=PlotCommand(%s5,\"\"unset output\"\")", c)
        line = line ",\"" f "\""
      }
      print line
    }
  }'
}

seconds() {  # the median wall time of a book's runs, in seconds
  local times=()
  for _ in $(seq "$runs"); do
    local start end
    start=$(date +%s.%N)
    (cd "$work" && "$sheet" "$1" >/dev/null 2>"$work/stderr") || {
      echo "failed: $1 ($(tail -3 "$work/stderr"))" >&2
      return 1
    }
    end=$(date +%s.%N)
    times+=("$(awk -v a="$start" -v b="$end" 'BEGIN { printf "%.3f", b - a }')")
  done
  printf '%s\n' "${times[@]}" | sort -n | awk '{ t[NR] = $1 } END { print t[int((NR + 1) / 2)] }'
}

echo "## korvel-sheet, plots side by side: $rows rows a plot"
echo
echo "- date: $(date -u '+%Y-%m-%d %H:%M UTC'), commit $(git -C "$root" rev-parse --short HEAD 2>/dev/null || echo unknown)"
echo "- machine: $(nproc) cores; load average as the runs began: $(cut -d' ' -f1-3 /proc/loadavg)"
echo "- program: $sheet; median of $runs runs"
echo
echo "| plots | wall time | against 1 plot |"
echo "| --- | --- | --- |"
one=
for plots in 1 5 10; do
  book "$plots" "$rows" >"$work/plots$plots.csv"
  t=$(seconds "plots$plots.csv")
  [ -n "$one" ] || one=$t
  for k in $(seq 0 $((plots - 1))); do
    [ -s "$work/p$k.png" ] || { echo "plot $k drew no picture" >&2; exit 1; }
  done
  echo "| $plots | $t s | $(awk -v a="$t" -v b="$one" 'BEGIN { printf "%.2fx", a / b }') |"
done
