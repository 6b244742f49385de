#!/usr/bin/env bash
# Runs the built demo program and prints the pictures it had gnuplot draw.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${KORVEL_BUILD_DIR:-$root/build/linux}
out=${1:-$root/out/demo}
mkdir -p "$out"
"$build/examples/korvel-demo" "$out"
echo "korvel demo: gnuplot drew these pictures:"
ls -1 "$out"/*.png
