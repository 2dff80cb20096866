#!/usr/bin/env bash
# Checks a release zip as a user gets it: unpacked into a new folder and run
# in a new wine prefix, with none of the test machine's settings:
#   tools/check_release_zip.sh dist/zeph-mesh-tools-VERSION-win64.zip
# meshtool.exe prints its version and exports the bundled sample (the OBJ
# file must be what the Linux build/meshtool writes); each window program
# starts, shows its window and ends when the window is closed (Alt+F4).
# Runs itself under a virtual display when there is none. Prints what it
# checked; exits 1 at the first failure.
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
zip=$(realpath "$1")
if [ -z "${DISPLAY:-}" ]; then
  exec xvfb-run -a -s "-screen 0 1100x800x24" "$0" "$@"
fi

work=$(mktemp -d)
export WINEPREFIX=$work/wine WINEDEBUG=-all LC_ALL=C.UTF-8
pid=""
cleanup() {
  [ -n "$pid" ] && kill "$pid" 2>/dev/null
  wineserver -k 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
fail() {
  echo "check_release_zip: $*" >&2
  exit 1
}

cd "$work"
cmake -E tar xf "$zip"
folder=$(basename "$zip" .zip)
[ -d "$folder" ] || fail "the zip does not hold the folder $folder"
echo "check_release_zip: $(basename "$zip") holds: $(cd "$folder" && ls | tr '\n' ' ')"
for file in meshtool.exe meshpull.exe meshpose.exe meshswap.exe README.md sample.dat; do
  [ -f "$folder/$file" ] || fail "$file is missing"
done
WINEDLLOVERRIDES="mscoree,mshtml=" wine wineboot --init >/dev/null 2>&1 || true
cd "$folder"

wine meshtool.exe --version || fail "meshtool.exe --version failed"
wine meshtool.exe export sample.dat sample.obj || fail "meshtool.exe export failed"
"$repo/build/meshtool" export sample.dat expected.obj 2>/dev/null
cmp -s sample.obj expected.obj || fail "meshtool.exe wrote another OBJ file than build/meshtool"
echo "check_release_zip: meshtool.exe exported sample.dat as build/meshtool does"

# The window of a program by its caption (at most 20 s).
window_of() {
  local deadline=$((SECONDS + 20)) id
  while [ "$SECONDS" -lt "$deadline" ]; do
    id=$(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -1)
    [ -n "$id" ] && { echo "$id"; return 0; }
    sleep 0.2
  done
  fail "no window \"$1\" within 20 s"
}

for entry in "meshpull:meshpull v0.06" "meshpose:ZEPH模型坐标修改器  by tamberlo" "meshswap:ZEPH 模型替换工具 ver0.3"; do
  program=${entry%%:*}
  caption=${entry#*:}
  wine "$program.exe" >/dev/null 2>&1 &
  pid=$!
  window=$(window_of "$caption")
  eval "$(xdotool getwindowgeometry --shell "$window")"
  xdotool mousemove $((X + WIDTH / 2)) $((Y + HEIGHT / 2))
  xdotool key alt+F4
  deadline=$((SECONDS + 20))
  while kill -0 "$pid" 2>/dev/null; do
    [ "$SECONDS" -lt "$deadline" ] || fail "$program.exe did not end within 20 s of Alt+F4"
    sleep 0.2
  done
  wait "$pid" || fail "$program.exe ended with status $?"
  pid=""
  echo "check_release_zip: $program.exe showed \"$caption\" (${WIDTH}x$HEIGHT) and ended when closed"
done
