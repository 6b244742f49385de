#!/usr/bin/env bash
# Makes $WINEPREFIX ready for Korvel's cross-built tests, once: a fresh
# wow64 prefix (32-bit and 64-bit programs), headless through Wine's null
# display driver, so test programs can create windows without an X server.
# Safe to call from many processes at once; the first one does the work.
set -euo pipefail
: "${WINEPREFIX:?set WINEPREFIX to the prefix folder}"
export WINEPREFIX WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
[ -f "$WINEPREFIX/.korvel-ready" ] && exit 0
mkdir -p "$WINEPREFIX"
exec 9>"$WINEPREFIX/.korvel-lock"
flock 9
[ -f "$WINEPREFIX/.korvel-ready" ] && exit 0
wineboot -i >/dev/null 2>&1
wine reg add 'HKCU\Software\Wine\Drivers' /v Graphics /d null /f >/dev/null 2>&1
# The driver is chosen when the prefix's server starts: let this one end.
wineserver -w
touch "$WINEPREFIX/.korvel-ready"
