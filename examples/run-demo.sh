#!/usr/bin/env bash
# Runs the built demo program and prints the pictures it had gnuplot draw.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${KORVEL_BUILD_DIR:-$root/build/linux}
out=${1:-$root/out/demo}
mkdir -p "$out"
# First a worksheet: korvel-sheet calculates the example workbook through the
# add-in, as Excel would; its values go to sine-values.csv, its plot to sine.png.
(cd "$out" && "$build/tools/korvel-sheet/korvel-sheet" "$root/examples/sine.csv" >sine-values.csv)
"$build/examples/korvel-demo" "$out"
echo "korvel demo: gnuplot drew these pictures:"
ls -1 "$out"/*.png
echo "korvel demo: the workbook examples/sine.csv drew $out/sine.png"
