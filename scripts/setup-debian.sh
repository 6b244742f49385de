#!/usr/bin/env bash
# Installs what Korvel's build, demo and tests need on Debian 12.
#
#   setup-debian.sh [TOPIC ...]
#
# A topic is a list in scripts/packages/<topic>.txt, with an optional hook
# scripts/setup.d/<topic>.sh that prepares the machine first (for example
# Wine's i386 side). Without topics, everything is installed. Idempotent and
# non-interactive.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
export DEBIAN_FRONTEND=noninteractive

topics=("$@")
if [ ${#topics[@]} -eq 0 ]; then
  for list in "$here"/packages/*.txt; do
    name=${list##*/}
    topics+=("${name%.txt}")
  done
fi

for topic in "${topics[@]}"; do
  [ -f "$here/packages/$topic.txt" ] || { echo "korvel setup: no package list $topic" >&2; exit 2; }
  if [ -f "$here/setup.d/$topic.sh" ]; then
    SUDO="$sudo" bash "$here/setup.d/$topic.sh"
  fi
done

wanted=$(for topic in "${topics[@]}"; do cat "$here/packages/$topic.txt"; done |
  sed 's/#.*//' | tr -s ' \n' '\n' | sort -u | grep -v '^$')
missing=()
for p in $wanted; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "korvel setup: installing ${missing[*]}"
  started=$(date +%s)
  $sudo apt-get update -qq
  $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
  echo "korvel setup: ${#missing[@]} packages installed in $(( $(date +%s) - started ))s"
fi
