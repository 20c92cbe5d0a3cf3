#!/bin/sh
# Runs the tests of the Windows build in folder $1 under Wine, in a Wine
# prefix of their own (WINEPREFIX, else $1/wineprefix), made on first use.
# Needs no display and no input; JOBS sets ctest's parallelism.
set -eu
build=$(cd "$1" && pwd)
export WINEDEBUG=-all
# Wine takes its ANSI code page from the locale; the tests expect
# Windows-1252, which this one gives.
export LC_ALL=C.UTF-8
export WINEPREFIX="${WINEPREFIX:-$build/wineprefix}"
# No .NET or HTML engine is needed, so Wine does not offer to install them.
export WINEDLLOVERRIDES="mscoree,mshtml="
wine=$(command -v wine64 || command -v wine || echo /usr/lib/wine/wine64)
wineserver=$(command -v wineserver || echo /usr/lib/wine/wineserver)
if [ ! -f "$WINEPREFIX/system.reg" ]; then
  mkdir -p "$WINEPREFIX"
  "$wine" wineboot --init </dev/null >/dev/null 2>&1
  "$wineserver" -w
fi
status=0
ctest --test-dir "$build" --output-on-failure -j "${JOBS:-2}" </dev/null || status=$?
"$wineserver" -w 2>/dev/null || true  # the server ends by itself once idle
exit $status
