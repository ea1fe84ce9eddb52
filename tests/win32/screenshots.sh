#!/bin/sh
# Screenshots of the Windows program under Xvfb, for a person to look at:
#   tests/win32/screenshots.sh [OUTPUT_DIRECTORY] [DPI...]
# (default build/mingw/screenshots, at 96, 144 and 192 DPI). Builds
# screenshot_scenes and vantrel, then at each DPI takes the Options tab and
# the Results tab with groups in English and in German, the window at its
# smallest size, and vantrel.exe itself as it opens. (Wine names every
# language in English, so vantrel.exe itself opens in English whatever the
# locale; the German scenes name the language as a German Windows does.)
# Each DPI has a Wine prefix of its own, whose LogPixels is that DPI (Wine has
# one DPI for every monitor): a wineserver started without a display draws
# nothing, and the shared prefix's server must not be killed. The shots are
# cut to the window (ImageMagick's -trim of the black screen around it).
set -eu
cd "$(dirname "$0")/../.."
out=$(realpath -m "${1:-build/mingw/screenshots}")
[ $# -gt 0 ] && shift
dpis=${*:-96 144 192}
mkdir -p "$out"
cmake --preset mingw >/dev/null
cmake --build --preset mingw -j 2 --target screenshot_scenes vantrel

cat >"$out/take.sh" <<'TAKE'
#!/bin/sh
# Runs inside xvfb-run: one scene at a time, then the whole screen, cut.
set -u
. scripts/wine-env
scenes=build/mingw/tests/win32/screenshot_scenes.exe
program=build/mingw/app/vantrel.exe
out=$1
suffix=$2
cut() { convert "$1" -trim +repage "$1"; echo "$1"; }
shot() {
  name=$1$suffix; shift
  ready="$out/$name.ready"
  rm -f "$ready"
  wine "$scenes" "$@" "$(winepath -w "$ready")" &
  pid=$!
  for _ in $(seq 1 300); do [ -f "$ready" ] && break; sleep 0.2; done
  sleep 0.5
  import -window root "$out/$name.png"
  rm -f "$ready"
  wait "$pid" 2>/dev/null
  cut "$out/$name.png"
}
# The program itself, in the locale given, as it opens; then
# it is ended (the wine process that runs it is this script's own).
program_shot() {
  name=$1$suffix
  locale=$2
  LC_ALL=$locale LANG=$locale wine "$program" &
  pid=$!
  sleep 6
  import -window root "$out/$name.png"
  kill "$pid" 2>/dev/null
  wait "$pid" 2>/dev/null
  cut "$out/$name.png"
}
shot options-english
shot results-english --results
shot options-german --german
shot results-german --german --results
shot smallest-english --results --small
program_shot vantrel-english C.UTF-8
wineserver -k
wineserver -w
TAKE

for dpi in $dpis; do
  if [ "$dpi" = 96 ]; then
    prefix="$PWD/build/mingw/wine-screenshots"
    suffix=
  else
    prefix="$PWD/build/mingw/wine-screenshots-dpi$dpi"
    suffix=-dpi$dpi
  fi
  export WINEPREFIX="$prefix"
  scripts/prepare-wine
  # LogPixels is read when a process starts; set it with the server down.
  wine reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$dpi" /f </dev/null >/dev/null 2>&1
  wineserver -k 2>/dev/null || true
  wineserver -w 2>/dev/null || true
  xvfb-run -a -s "-screen 0 3840x2160x24" sh "$out/take.sh" "$out" "$suffix"
done
rm -f "$out/take.sh"
