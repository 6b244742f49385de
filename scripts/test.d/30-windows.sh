#!/usr/bin/env bash
# Cross-builds korvel32.xll and korvel64.xll (presets win32, win64) and runs
# the Windows suites under Wine: the add-in loaded by the cross-built host
# emulator, the stand-in gnuplot started through cmd.exe, the checks of both
# binaries' exports and imports (label windows), and the platform layer's,
# the kit's and the emulator's own tests (tests/platform, tests/xlkit,
# tests/host). One private Wine prefix.
set -euo pipefail
jobs=${KORVEL_JOBS:-$(nproc)}
# Under Wine, eight or twelve test programs that each start and end children
# at once have stalled Wine's server now and then (every such test running
# then timed out); four at a time never did here.
wine_jobs=$(( jobs < 4 ? jobs : 4 ))
work=$(mktemp -d "${TMPDIR:-/tmp}/korvel-wine.XXXXXX")
export WINEPREFIX=$work/prefix WINEDEBUG=-all
cleanup() {
  wineserver -k 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
bash scripts/wine-prefix.sh
kit_tests="korvel_xlkit_test korvel_host_test_excel12 korvel_host_test_excel4 korvel_host_coerce_test"
for preset in win32 win64; do
  echo "--- $preset"
  build=build/$preset
  cmake --preset "$preset" >/dev/null
  known=$(cmake --build "$build" --target help)
  targets=(korvel_windows_suite)
  for t in $kit_tests; do
    if grep -qx "\.\.\. $t" <<<"$known"; then targets+=("$t"); fi
  done
  cmake --build "$build" -j "$jobs" --target "${targets[@]}"
  ctest --test-dir "$build" -L windows -j "$wine_jobs" --output-on-failure --timeout 300
  for dir in tests/platform tests/xlkit tests/host; do
    if [ -d "$build/$dir" ]; then
      ctest --test-dir "$build/$dir" -j "$wine_jobs" --output-on-failure --timeout 300
    fi
  done
done
