#!/usr/bin/env bash
# The emulator tests (labels host and addin: the host emulator's own and the
# add-in's, which load the built library) under valgrind, one test per
# process as ctest runs them. Any leak (definite or indirect) or invalid
# access fails the stage. KORVEL_VALGRIND_BUILD names another build folder,
# used as it stands.
source "$(dirname "${BASH_SOURCE[0]}")/../prelude.sh"
build=${KORVEL_VALGRIND_BUILD:-}
if [ -z "$build" ]; then
  build=build/linux
  korvel_linux_tree
fi
with_display python3 scripts/valgrind-tests.py --jobs "$KORVEL_JOBS" -L '^(host|addin)$' "$build"
