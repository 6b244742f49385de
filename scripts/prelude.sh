# Sourced by scripts/test.sh and by every stage in scripts/test.d, so that a
# stage also runs alone (bash scripts/test.d/20-asan.sh, from any folder):
# works from the tree's root, sets KORVEL_JOBS (how many jobs a build or a
# test run may use; default: every core) and defines with_display.
set -euo pipefail
korvel_root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$korvel_root"
export KORVEL_JOBS=${KORVEL_JOBS:-$(nproc)}

# Runs a command with a virtual X display of its own (gnuplot's wxt windows
# need one): one server for the whole command, however many tests it runs.
with_display() {
  xvfb-run -a -s "-screen 0 1280x1024x24" "$@"
}
