#!/usr/bin/env bash
# Peak memory of korvel-sheet on a book of 6 columns of numbers: the grid
# alone, and the grid plotted by one PlotVec of all six columns into a data
# file; LibreOffice headless recalculating the same book beside it. Prints a
# Markdown table of peak resident sizes (GNU time's maximum RSS).
#   bash bench/sheet_memory.sh            6 x 174,000 numbers
#   bash bench/sheet_memory.sh --quick    6 x 1,000 (smoke run)
# The program is $KORVEL_SHEET, else the one in $KORVEL_BENCH_BUILD (default
# build/bench), built there when missing.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
rows=174000
[ "${1:-}" = --quick ] && rows=1000

source "$root/bench/sheet_program.sh"
[ -x /usr/bin/time ] || { echo "needs GNU time (/usr/bin/time)" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
last=$((rows + 3))
# The numbers start in row 4, under the two formulas and a blank row; the
# plain book keeps those rows empty, so both grids are the same size.
awk -v n="$rows" 'BEGIN { srand(1); for (i = 0; i < n; ++i) {
  printf "%.6f,%.6f,%.6f,%.6f,%.6f,%.6f\n", rand(), rand(), rand(), rand(), rand(), rand() } }' >"$work/numbers"
{ printf '\n\n\n'; cat "$work/numbers"; } >"$work/grid.csv"
{
  echo '=PlotCreate()'
  echo "\"=PlotVec(A1,\"\"columns.dat\"\",A4:A$last,B4:B$last,C4:C$last,D4:D$last,E4:E$last,F4:F$last)\""
  echo
  cat "$work/numbers"
} >"$work/plotvec.csv"

peak_kib() {  # the largest resident size of a command and its children
  /usr/bin/time -f '%M' -o "$work/peak" "$@" >/dev/null 2>"$work/stderr" || {
    echo "failed: $* ($(tail -3 "$work/stderr"))" >&2
    return 1
  }
  tail -1 "$work/peak"
}

mib() { awk -v k="$1" 'BEGIN { printf "%.1f", k / 1024 }'; }

echo "## korvel-sheet peak memory, 6 x $rows numbers"
echo
echo "- date: $(date -u '+%Y-%m-%d %H:%M UTC'), commit $(git -C "$root" rev-parse --short HEAD 2>/dev/null || echo unknown)"
echo "- program: $sheet"
echo
echo "| book | file | korvel-sheet peak | per cell | LibreOffice headless peak |"
echo "| --- | --- | --- | --- | --- |"
have_soffice=$(command -v soffice || true)
for book in grid plotvec; do
  file="$work/$book.csv"
  bytes=$(stat -c %s "$file")
  ks=$(cd "$work" && TMPDIR="$work" peak_kib "$sheet" "$file" -o "$work/$book.out.csv")
  lo="-"
  if [ -n "$have_soffice" ]; then
    lo=$(peak_kib soffice -env:UserInstallation="file://$work/lo-profile" --headless --convert-to csv \
      --outdir "$work/lo" "$file")
    lo="$(mib "$lo") MiB"
  fi
  per_cell=$(awk -v k="$ks" -v b="$bytes" -v n="$((rows * 6))" 'BEGIN { printf "%.0f B", (k * 1024 - b) / n }')
  echo "| $book.csv | $(mib $((bytes / 1024))) MiB | $(mib "$ks") MiB | $per_cell | $lo |"
done
# The plot must have received every row, or the figure measures nothing.
[ "$(grep -c . "$work/columns.dat" 2>/dev/null || echo 0)" -ge "$rows" ] ||
  { echo "PlotVec wrote no $rows rows into columns.dat" >&2; exit 1; }
echo
echo "per cell: (peak - file size) / cells, the program's own start-up included."
