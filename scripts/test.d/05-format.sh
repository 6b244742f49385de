#!/usr/bin/env bash
# Every C++ file of the tree is as clang-format 14 (Debian 12's) writes it
# with the tree's .clang-format; the stage names the files that are not.
# The files are found on disk, not asked of git, so that the stage runs the
# same in a checkout and in a tree unpacked from a tarball on a machine with
# no git: every *.cpp and *.h outside the top-level build*/ folders and .git/,
# the rule the layer test (tests/architecture/check_layers.cmake) lists by.
# To mend them: bash scripts/test.d/05-format.sh --fix
source "$(dirname "${BASH_SOURCE[0]}")/../prelude.sh"
fix=0
case ${1:-} in
  --fix) fix=1 ;;
  "") ;;
  *) echo "usage: 05-format.sh [--fix]" >&2; exit 2 ;;
esac

formatter=$(command -v clang-format-14 || true)
if [ -z "$formatter" ]; then
  echo "format: clang-format-14 is not installed (Debian 12: apt-get install clang-format-14," \
       "or bash scripts/setup-debian.sh build)"
  exit 1
fi

list_sources() {
  find . \( -path './build*' -o -path ./.git \) -prune -o \
    -type f \( -name '*.cpp' -o -name '*.h' \) -print0
}
if [ -z "$(list_sources | head -c 1)" ]; then
  echo "format: no C++ file found under $korvel_root"
  exit 1
fi

if [ $fix -eq 1 ]; then
  list_sources | xargs -0 -n 40 -P "$KORVEL_JOBS" "$formatter" -i
  echo "format: every C++ file rewritten as .clang-format says"
  exit 0
fi

if report=$(list_sources |
            xargs -0 -n 40 -P "$KORVEL_JOBS" "$formatter" --dry-run -Werror 2>&1); then
  echo "format: every C++ file as .clang-format says"
  exit 0
fi
echo "not formatted as .clang-format says (mend: bash scripts/test.d/05-format.sh --fix):"
sed -n 's/^\([^:]*\):[0-9]*:[0-9]*: error:.*/  \1/p' <<<"$report" | sed 's|^  \./|  |' | sort -u
# A failure that names no file (a bad .clang-format, an unreadable file).
grep -q ': error:' <<<"$report" || echo "$report"
exit 1
