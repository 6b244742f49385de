#!/usr/bin/env bash
# Redraws the README's pictures, docs/*.png, by running the example
# workbooks in docs/ with the built korvel-sheet; the two-sheet example as
# LibreOffice saves it, an .ods (needs soffice: setup-debian.sh spreadsheet);
# and docs/cpp/*.png with the built C++ examples (tests/cpp builds them).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${KORVEL_BUILD_DIR:-$root/build/linux}
cd "$root/docs"
for book in sine series annotated; do
  "$build/tools/korvel-sheet/korvel-sheet" -o /dev/null "$root/examples/$book.csv"
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
soffice "-env:UserInstallation=file://$work/profile" --headless --convert-to ods --outdir "$work" \
  "$root/examples/damped.fods" >/dev/null
"$build/tools/korvel-sheet/korvel-sheet" -o /dev/null "$work/damped.ods"
# The data file of the series example is not a picture; keep only the PNGs.
rm -f series.dat
for example in line_plot scatter surface fit live; do
  (cd "$root/docs/cpp" && "$build/tests/cpp/korvel-cpp-example-$example" "$example.png")
done
ls -1 "$root"/docs/*.png "$root"/docs/cpp/*.png
