#!/usr/bin/env bash
# Installs what Korvel's build, demo and tests need on Debian 12.
# Idempotent and non-interactive: the package lists are scripts/packages/*.txt,
# and scripts/setup.d/*.sh may prepare anything else (for example Wine's i386 side).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
export DEBIAN_FRONTEND=noninteractive

for hook in "$here"/setup.d/*.sh; do
  [ -e "$hook" ] || continue
  # shellcheck source=/dev/null
  SUDO="$sudo" bash "$hook"
done

wanted=$(cat "$here"/packages/*.txt | sed 's/#.*//' | tr -s ' \n' '\n' | sort -u | grep -v '^$')
missing=()
for p in $wanted; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "korvel setup: installing ${missing[*]}"
  $sudo apt-get update -qq
  $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
