#!/usr/bin/env bash
# Cross-builds korvel64.xll and korvel32.xll (presets win64, win32) and runs
# their tests under Wine, through the test presets of the same names. One
# private Wine prefix.
#  win64: the whole tree, and the labels windows (the add-in loaded by the
#         cross-built host emulator, the stand-in gnuplot started through
#         cmd.exe, the checks of the binary's exports and imports), xlkit,
#         host and platform.
#  win32: only what the pointer size and the calling convention change: the
#         XLL itself and the labels windows (the same add-in tests, the
#         stdcall exports' undecorated names) and xlkit (the XLOPER layouts).
#         The platform and emulator suites run the same Win32 calls at either
#         width, so they run once, in win64.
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
for preset in win64 win32; do
  echo "--- $preset"
  korvel_configure "$preset" -DKORVEL_WERROR=ON
  # The build preset names the targets that win32 builds.
  cmake --build --preset "$preset" -j "$KORVEL_JOBS"
  ctest --preset "$preset" -j "$wine_jobs"
done
