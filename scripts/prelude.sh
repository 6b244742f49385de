# Sourced by scripts/test.sh and by every stage in scripts/test.d, so that a
# stage also runs alone (bash scripts/test.d/20-asan.sh, from any folder):
# works from the tree's root, sets KORVEL_JOBS (how many jobs a build or a
# test run may use; default: every core) and defines with_display.
set -euo pipefail
korvel_root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$korvel_root"
export KORVEL_JOBS=${KORVEL_JOBS:-$(nproc)}

# Runs a command with a virtual X display of its own (gnuplot's wxt windows
# need one): one server for the whole command, however many tests it runs,
# with room for the many gnuplots that parallel tests keep open at once.
with_display() {
  xvfb-run -a -s "-screen 0 1280x1024x24 -maxclients 512" "$@"
}

# korvel_configure PRESET [CMAKE ARGUMENT ...]: configures build/PRESET (every
# preset's binaryDir) with the preset. A folder that an older tree set up
# with Make instead of Ninja is removed first, since CMake refuses to switch
# a build folder's generator.
korvel_configure() {
  local preset=$1 cache=build/$1/CMakeCache.txt
  shift
  if [ -f "$cache" ] && ! grep -qx 'CMAKE_GENERATOR:INTERNAL=Ninja' "$cache"; then
    echo "korvel: build/$preset was configured for another generator than Ninja; removing it"
    rm -rf "build/$preset"
  fi
  cmake --preset "$preset" "$@" >/dev/null
}

# The linux tree, as the stages that share it (linux, valgrind, bench smoke)
# all configure and build it: whichever runs first builds it, the others find
# it built. Warnings fail the build; the benchmarks build with the rest.
korvel_linux_tree() {
  korvel_configure linux -DKORVEL_WERROR=ON -DKORVEL_BUILD_BENCH=ON
  cmake --build --preset linux -j "$KORVEL_JOBS"
}
