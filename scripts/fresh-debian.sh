#!/usr/bin/env bash
# Runs the README's two commands, `bash scripts/demo.sh` and then
# `bash scripts/test.sh`, on a fresh minimal Debian 12: a debootstrap
# (variant minbase) chroot holding only the tree unpacked from a tarball,
# so with no .git and no git, nothing installed beforehand. It shows that
# setup-debian.sh installs everything the demo and every test stage need.
#
#   fresh-debian.sh [--tarball FILE] [--work DIR] [--keep]
#
#   --tarball FILE  the tree to test (for example from
#                   an export of a commit); by default the
#                   working tree without its build*/ folders and .git/.
#   --work DIR      where the chroot is made (default: a new folder in $TMPDIR).
#   --keep          leave the chroot in place afterwards (it is unmounted
#                   all the same).
# KORVEL_JOBS passes into the chroot; KORVEL_DEBIAN_MIRROR names the Debian
# mirror (default: the first bookworm one in this machine's apt sources).
# Needs root and debootstrap; takes a while (the whole package set and the
# whole suite). CI does not run it.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
tree=$(cd "$here/.." && pwd)
tarball="" work="" keep=0
while [ $# -gt 0 ]; do
  case $1 in
    --tarball) tarball=$(realpath "$2"); shift 2 ;;
    --work) work=$2; shift 2 ;;
    --keep) keep=1; shift ;;
    *) echo "usage: fresh-debian.sh [--tarball FILE] [--work DIR] [--keep]" >&2; exit 2 ;;
  esac
done
[ "$(id -u)" -eq 0 ] || { echo "fresh-debian: needs root (debootstrap, mount, chroot)" >&2; exit 2; }
command -v debootstrap >/dev/null ||
  { echo "fresh-debian: debootstrap is not installed (apt-get install debootstrap)" >&2; exit 2; }

# The mirrors this machine's apt already uses: deb822 .sources files and
# one-line sources.list entries alike.
apt_uris() {
  { cat /etc/apt/sources.list.d/*.sources 2>/dev/null | sed -n 's/^URIs: *//p' | tr ' ' '\n'
    cat /etc/apt/sources.list /etc/apt/sources.list.d/*.list 2>/dev/null |
      sed -n 's/^deb \(\[[^]]*\] \)\{0,1\}\([^ ]*\).*/\2/p'; } | grep -v '^$' || true
}
mirror=${KORVEL_DEBIAN_MIRROR:-$(apt_uris | grep -E '/debian/?$' | head -n 1)}
mirror=${mirror:-http://deb.debian.org/debian}
security=$(apt_uris | grep -E '/debian-security/?$' | head -n 1 || true)

if [ -z "$work" ]; then
  work=$(mktemp -d "${TMPDIR:-/tmp}/korvel-fresh.XXXXXX")
else
  mkdir -p "$work"
  work=$(cd "$work" && pwd)
fi
root=$work/root
mounted=()

# Ends what the run left inside the chroot (an X server, Wine's server),
# then unmounts in reverse order; the chroot is removed only when nothing
# is mounted under it any more.
cleanup() {
  local status=$? pid link i left
  for pid in $(ls /proc | grep -E '^[0-9]+$'); do
    [ "$pid" -gt 1 ] || continue
    link=$(readlink "/proc/$pid/root" 2>/dev/null || true)
    if [ "$link" = "$root" ]; then kill "$pid" 2>/dev/null || true; fi
  done
  for (( i = ${#mounted[@]} - 1; i >= 0; i-- )); do
    umount "${mounted[i]}" 2>/dev/null || umount -l "${mounted[i]}" ||
      echo "fresh-debian: could not unmount ${mounted[i]}" >&2
  done
  left=$(awk -v r="$root" '$2 == r || index($2, r "/") == 1 { print $2 }' /proc/mounts)
  if [ -n "$left" ]; then
    echo "fresh-debian: still mounted, $work left in place:" >&2
    echo "$left" >&2
  elif [ $keep -eq 0 ]; then
    rm -rf "$work"
  else
    echo "fresh-debian: the chroot is kept in $root"
  fi
  exit $status
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

phase() { echo "=== fresh-debian: $* ($(date +%T))"; }
started=$(date +%s)

if [ -z "$tarball" ]; then
  tarball=$work/korvel.tar
  phase "packing the working tree $tree"
  tar -C "$tree" --exclude='./build*' --exclude=./.git -cf "$tarball" .
fi

phase "debootstrap --variant=minbase bookworm from $mirror"
debootstrap --variant=minbase bookworm "$root" "$mirror" >"$work/debootstrap.log" 2>&1 ||
  { tail -n 30 "$work/debootstrap.log"; exit 1; }
{
  echo "deb $mirror bookworm main"
  echo "deb $mirror bookworm-updates main"
  [ -z "$security" ] || echo "deb $security bookworm-security main"
} >"$root/etc/apt/sources.list"
cp -L /etc/resolv.conf "$root/etc/resolv.conf"

mkdir -p "$root/korvel"
tar -C "$root/korvel" -xf "$tarball"
[ ! -e "$root/korvel/.git" ] || { echo "fresh-debian: the tarball holds a .git" >&2; exit 1; }

mount_into() {
  local target=$root$1
  shift
  mkdir -p "$target"
  mount "$@" "$target"
  mounted+=("$target")
}
mount_into /proc -t proc proc
mount_into /sys -t sysfs sys
mount_into /dev --bind /dev
mount_into /dev/pts --bind /dev/pts
mount_into /dev/shm --bind /dev/shm

in_chroot() {
  chroot "$root" /usr/bin/env -i HOME=/root LANG=C.UTF-8 TERM=dumb \
    PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
    ${KORVEL_JOBS:+KORVEL_JOBS=$KORVEL_JOBS} /bin/bash -c "cd /korvel && $1"
}
in_chroot 'if command -v git >/dev/null; then echo "git is installed"; exit 1; fi'

phase "bash scripts/demo.sh"
t=$(date +%s)
in_chroot 'bash scripts/demo.sh </dev/null'
phase "demo passed in $(( $(date +%s) - t ))s"

phase "bash scripts/test.sh"
t=$(date +%s)
in_chroot 'bash scripts/test.sh </dev/null'
phase "test.sh passed in $(( $(date +%s) - t ))s; the whole run took $(( $(date +%s) - started ))s"
