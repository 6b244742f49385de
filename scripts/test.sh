#!/usr/bin/env bash
# Korvel's whole test suite: sets up the machine, then runs every stage in
# scripts/test.d in order. A stage that fails stops the run.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
bash scripts/setup-debian.sh
export KORVEL_JOBS=${KORVEL_JOBS:-$(nproc)}
for stage in scripts/test.d/*.sh; do
  echo "=== korvel test stage: $(basename "$stage")"
  start=$(date +%s)
  bash "$stage"
  echo "=== $(basename "$stage") passed in $(( $(date +%s) - start ))s"
done
echo "=== all korvel test stages passed"
