#!/usr/bin/env bash
# Runs a Windows program under Wine in the build folder's own 32-bit prefix.
# The prefix is made once (scripts/wine-prefix does it before tests run);
# making it here as a fallback keeps a lone `ctest --preset win32` working.
set -u
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
: "${VM_WINE_PREFIX:=$here/../build/win32/wineprefix}"
export WINEPREFIX="$VM_WINE_PREFIX" WINEARCH=win32 WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
if [ ! -f "$WINEPREFIX/system.reg" ]; then
  "$here/../scripts/wine-prefix" "$WINEPREFIX" >/dev/null 2>&1
fi
exec wine "$@"
