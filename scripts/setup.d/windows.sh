#!/usr/bin/env bash
# wine32 (for korvel32.xll's tests) is an i386 package: enable that
# architecture before the package lists are installed.
set -euo pipefail
if [ "$(dpkg --print-architecture)" = amd64 ] && ! dpkg --print-foreign-architectures | grep -qx i386; then
  echo "korvel setup: adding the i386 architecture for wine32"
  ${SUDO:-} dpkg --add-architecture i386
  ${SUDO:-} apt-get update -qq
fi
