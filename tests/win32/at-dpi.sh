#!/bin/sh
# Runs a Windows program under Wine as on a monitor of DPI dots per inch:
#   tests/win32/at-dpi.sh DPI PROGRAM [ARGUMENT...]
# Wine takes one DPI for every monitor from the LogPixels value of its
# prefix, so each DPI has a prefix of its own beside the program's build
# folder (made once). The program runs under its own Xvfb screen, large
# enough for the window at 200 %: Wine's null display driver offers only
# 1024 x 768. The prefix's wineserver is started and ended here.
set -eu
dpi=$1
shift
here=$(cd "$(dirname "$0")/../.." && pwd)
program=$1
export WINEPREFIX="$(dirname "$program")/wine-dpi$dpi"
. "$here/scripts/wine-env"
if [ ! -f "$WINEPREFIX/.vantrel-dpi" ]; then
  "$here/scripts/prepare-wine" >/dev/null 2>&1
  wine reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$dpi" /f </dev/null >/dev/null 2>&1
  wineserver -k 2>/dev/null || true
  wineserver -w 2>/dev/null || true
  touch "$WINEPREFIX/.vantrel-dpi"
fi
# A wineserver started without a display draws nothing; this prefix's own
# server lives only as long as the screen.
wineserver -k 2>/dev/null || true
wineserver -w 2>/dev/null || true
export VANTREL_TEST_DPI="$dpi"
exec xvfb-run -a -s "-screen 0 3840x2160x24" sh -c 'wine "$@"; status=$?; wineserver -k 2>/dev/null; exit $status' run "$@"
