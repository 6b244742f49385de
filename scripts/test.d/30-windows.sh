#!/usr/bin/env bash
# Cross-builds korvel32.xll and korvel64.xll (presets win32, win64) and runs
# the Windows suites under Wine: the add-in loaded by the cross-built host
# emulator, the stand-in gnuplot started through cmd.exe, and the checks of
# both binaries' exports and imports. One private Wine prefix for the run.
set -euo pipefail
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
  cmake --build --preset "$preset" -j "${KORVEL_JOBS:-$(nproc)}" --target korvel_windows_suite
  ctest --test-dir "build/$preset" -L windows -j "${KORVEL_JOBS:-$(nproc)}" --output-on-failure --timeout 300
done
