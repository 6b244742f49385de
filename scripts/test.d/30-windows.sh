#!/usr/bin/env bash
# Cross-builds korvel32.xll and korvel64.xll (presets win32, win64) and runs
# their tests under Wine, through the test presets of the same names: the
# labels windows (the add-in loaded by the cross-built host emulator, the
# stand-in gnuplot started through cmd.exe, the checks of both binaries'
# exports and imports), xlkit, host and platform. One private Wine prefix.
source "$(dirname "${BASH_SOURCE[0]}")/../prelude.sh"
# Under Wine, eight or twelve test programs that each start and end children
# at once have stalled Wine's server now and then (every such test running
# then timed out); four at a time never did here.
wine_jobs=$(( KORVEL_JOBS < 4 ? KORVEL_JOBS : 4 ))
work=$(mktemp -d "${TMPDIR:-/tmp}/korvel-wine.XXXXXX")
export WINEPREFIX=$work/prefix WINEDEBUG=-all
cleanup() {
  wineserver -k 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
bash scripts/wine-prefix.sh
for preset in win32 win64; do
  echo "--- $preset"
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" -j "$KORVEL_JOBS"
  ctest --preset "$preset" -j "$wine_jobs"
done
