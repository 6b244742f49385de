#!/usr/bin/env bash
# Korvel's whole test suite: sets up the machine, then runs every stage in
# scripts/test.d in order. A stage that fails stops the run.
#   test.sh [--no-setup]    --no-setup: the machine is ready, skip setup-debian.sh
source "$(dirname "${BASH_SOURCE[0]}")/prelude.sh"
setup=1
for arg in "$@"; do
  case $arg in
    --no-setup) setup=0 ;;
    *) echo "usage: test.sh [--no-setup]" >&2; exit 2 ;;
  esac
done
[ $setup -eq 0 ] || bash scripts/setup-debian.sh
for stage in scripts/test.d/*.sh; do
  echo "=== korvel test stage: $(basename "$stage")"
  start=$(date +%s)
  bash "$stage"
  echo "=== $(basename "$stage") passed in $(( $(date +%s) - start ))s"
done
echo "=== all korvel test stages passed"
