# Sourced by the korvel-sheet benches: sets `sheet` to the program to time,
# $KORVEL_SHEET, else the one in $KORVEL_BENCH_BUILD (default build/bench),
# built there when missing. Needs `root`, the tree's root.
build=${KORVEL_BENCH_BUILD:-$root/build/bench}
sheet=${KORVEL_SHEET:-$build/tools/korvel-sheet/korvel-sheet}
if [ ! -x "$sheet" ]; then
  cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKORVEL_BUILD_BENCH=ON \
    -DKORVEL_BUILD_TESTS=OFF -DKORVEL_BUILD_EXAMPLES=OFF >/dev/null
  cmake --build "$build" -j "${KORVEL_JOBS:-4}" --target korvel-sheet korvel >/dev/null
fi
sheet=$(realpath "$sheet")
