#!/usr/bin/env bash
# Every C++ file of the tree is as clang-format 14 (Debian 12's) writes it
# with the tree's .clang-format; the stage names the files that are not.
# To mend them: git ls-files -z '*.cpp' '*.h' | xargs -0 clang-format-14 -i
source "$(dirname "${BASH_SOURCE[0]}")/../prelude.sh"
if report=$(git ls-files -z '*.cpp' '*.h' |
            xargs -0 -n 40 -P "$KORVEL_JOBS" clang-format-14 --dry-run -Werror 2>&1); then
  echo "format: every C++ file as .clang-format says"
  exit 0
fi
echo "not formatted as .clang-format says:"
sed -n 's/^\([^:]*\):[0-9]*:[0-9]*: error:.*/  \1/p' <<<"$report" | sort -u
# A failure that names no file (clang-format missing, a bad .clang-format).
grep -q ': error:' <<<"$report" || echo "$report"
exit 1
