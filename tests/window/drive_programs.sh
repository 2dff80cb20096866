#!/usr/bin/env bash
# Runs the three Windows programs under wine on the display in DISPLAY and
# drives them as a user does, with real pointer clicks and typing (xdotool),
# through the real file dialogs; then compares every file they wrote, byte
# for byte, with what the Linux meshtool writes for the same operation:
#   meshpull  open samples/sample.dat, click a mesh, open the preview by a
#             double click on another, drag in it, close it, save the OBJ,
#             export a folder
#             file = meshtool export
#   meshpose  open a copy of the sample, type a number into a box, 修改
#             (first with a letter after it: an error box, nothing written,
#             the focus kept in the box) = meshtool place on another copy
#   meshswap  choose the sample and an OBJ file, 替换, save the new archive
#             = meshtool swap
#
#   tests/window/drive_programs.sh WINDOWS_BUILD LINUX_MESHTOOL [PROGRAM...]
# (every program when none is named). WINDOWS_BUILD holds the .exe files and
# the wine prefix wine/ (made by tools/wine_run.sh). Exits 1 with the step
# that failed.
set -euo pipefail
repo=$(cd "$(dirname "$0")/../.." && pwd)
build=$(realpath "$1")
meshtool=$(realpath "$2")
shift 2
programs=("$@")
[ ${#programs[@]} -gt 0 ] || programs=(meshpull meshpose meshswap)
export WINEPREFIX=$build/wine WINEDEBUG=-all
# Windows' own texts (the dialogs' buttons) in English, whatever this
# machine's language; each dialog is found by its own title.
export LC_ALL=C.UTF-8
work=$build/drive-programs
rm -rf "$work"
mkdir -p "$work"
program_pid=""

# Stops with the reason, a picture of the screen beside it.
fail() {
  echo "drive_programs: $*" >&2
  if [ -n "${DISPLAY:-}" ] && import -window root "$work/failure.png" 2>/dev/null; then
    echo "drive_programs: the screen at that moment: $work/failure.png" >&2
  fi
  [ -n "$program_pid" ] && kill "$program_pid" 2>/dev/null
  exit 1
}
[ -n "${DISPLAY:-}" ] || fail "needs a display (run it under xvfb-run)"

# The id of a shown window whose name is exactly NAME and which is not one
# of the ids after it, once there is one (at most 20 s).
wait_window() {
  local name=$1 deadline=$((SECONDS + 20)) id
  shift
  while [ "$SECONDS" -lt "$deadline" ]; do
    for id in $(xdotool search --onlyvisible --name "^${name}\$" 2>/dev/null); do
      [[ " $* " == *" $id "* ]] || { echo "$id"; return 0; }
    done
    sleep 0.1
  done
  fail "no window \"$name\" within 20 s"
}

# Waits until the window is gone or hidden (at most 20 s).
wait_closed() {
  local id=$1 deadline=$((SECONDS + 20))
  while xwininfo -id "$id" 2>/dev/null | grep -q IsViewable; do
    [ "$SECONDS" -lt "$deadline" ] || fail "window $id still open after 20 s"
    sleep 0.1
  done
}

# Moves the pointer to the point (x, y) of a window's client area of width x
# height. wine draws the frame itself (no window manager): the client area
# sits in the middle across, above the lower border.
point() {
  local window=$1 width=$2 height=$3 x=$4 y=$5
  local WIDTH HEIGHT X Y SCREEN WINDOW
  eval "$(xdotool getwindowgeometry --shell "$window")"
  local border=$(((WIDTH - width) / 2))
  local top=$((HEIGHT - height - border))
  xdotool mousemove $((X + border + x)) $((Y + top + y))
}

# Clicks there.
click() {
  point "$@"
  xdotool click 1
}

# Answers the file dialog that opens now: its file name box holds the focus;
# the path goes in as wine names it (drive Z:), then Enter.
choose_file() {
  local title=$1 path=$2 dialog
  dialog=$(wait_window "$title" "${@:3}")
  xdotool type --delay 5 "Z:${path//\//\\}"
  xdotool key Return
  wait_closed "$dialog"
}

# Waits for the message box captioned TITLE (not the window of that name
# given after it) and closes it with Enter. (Its text is not seen here: the
# files written tell a success from an error box.)
confirm() {
  local title=$1 main=$2 box
  box=$(wait_window "$title" "$main")
  xdotool key Return
  wait_closed "$box"
}

start() {
  (cd "$work" && exec wine "$build/$1.exe") >"$work/$1.log" 2>&1 &
  program_pid=$!
}

# Closes the program's window (Alt+F4) and waits for the program to end.
finish() {
  local window=$1 deadline=$((SECONDS + 20))
  xdotool key alt+F4
  while kill -0 "$program_pid" 2>/dev/null; do
    [ "$SECONDS" -lt "$deadline" ] || fail "the program did not end within 20 s of Alt+F4"
    sleep 0.1
  done
  wait "$program_pid" || fail "the program ended with status $?"
  program_pid=""
}

same() {
  cmp -s "$1" "$2" || fail "$3: $(basename "$1") differs from what meshtool wrote ($(basename "$2"))"
  echo "drive_programs: $3: $(basename "$1") is what meshtool writes ($(stat -c %s "$1") bytes)"
}

cp "$repo/samples/sample.dat" "$work/sample.dat"
cp "$repo/tests/data/obj/dialect/wing.obj" "$work/wing.obj"

# ---- meshpull: open, click the first mesh, save ------------------------------
drive_meshpull() {
  start meshpull
  main=$(wait_window "meshpull v0.06")
  click "$main" 786 408 736 20  # 打开 (open)
  choose_file 选择要导出的模型文件 "$work/sample.dat"
  click "$main" 786 408 88 32  # the first mesh in the list
  # The preview, opened by a double click on the second mesh, turned by a
  # drag and closed (Alt+F4): it hides, and the program goes on.
  point "$main" 786 408 88 48
  xdotool click --repeat 2 --delay 60 1
  preview=$(wait_window "预览" "$main")
  point "$preview" 560 460 200 200
  xdotool mousedown 1
  for step in 1 2 3 4 5; do point "$preview" 560 460 $((200 + 20 * step)) $((200 + 5 * step)); done
  xdotool mouseup 1
  xdotool key alt+F4
  wait_closed "$preview"
  kill -0 "$program_pid" 2>/dev/null || fail "meshpull ended when its preview was closed"
  click "$main" 786 408 88 32  # the first mesh again
  click "$main" 786 408 736 60  # 保存 (save)
  choose_file 保存为OBJ文件 "$work/pulled.obj"
  confirm "meshpull ver0.06" "$main"
  # 导出文件夹… (export a folder): the folder dialog, then every archive of
  # the folder and its subfolders beside itself.
  mkdir -p "$work/folder/sub"
  cp "$work/sample.dat" "$work/folder/a.dat"
  cp "$work/sample.dat" "$work/folder/sub/b.dat"
  click "$main" 786 408 736 220
  choose_file 选择要导出的文件夹 "$work/folder"
  confirm "meshpull ver0.06" "$main"
  finish "$main"
  "$meshtool" export "$work/sample.dat" "$work/expected.obj" 2>/dev/null
  same "$work/pulled.obj" "$work/expected.obj" meshpull
  same "$work/folder/a.dat.obj" "$work/expected.obj" "meshpull's folder export"
  same "$work/folder/sub/b.dat.obj" "$work/expected.obj" "meshpull's folder export"
}

# ---- meshpose: open a copy, type 5 into the second box, 修改 ---------------
drive_meshpose() {
  cp "$work/sample.dat" "$work/posed.dat"
  cp "$work/sample.dat" "$work/expected_posed.dat"
  start meshpose
  main=$(wait_window "ZEPH模型坐标修改器  by tamberlo")
  click "$main" 685 283 616 252  # 打开 (open)
  choose_file 选择要修改坐标的模型文件 "$work/posed.dat"
  click "$main" 685 283 422 59  # Edit2: the first row's Y
  xdotool key End shift+Home
  xdotool type --delay 5 "5x"
  # 修改 (modify): the box exits first, its text does not convert: an error
  # box, nothing written, and the focus back in the box with its text
  # selected, so that typing replaces it.
  click "$main" 685 283 488 252
  confirm "ZEPH模型坐标修改器" "$main"
  cmp -s "$work/posed.dat" "$work/sample.dat" || fail "meshpose wrote the archive after a number that does not convert"
  xdotool type --delay 5 "5"
  click "$main" 685 283 488 252
  confirm "ZEPH模型坐标修改器" "$main"
  finish "$main"
  mapfile -t numbers < <("$meshtool" placements "$work/sample.dat" | head -1 | cut -f3 | tr ' ' '\n')
  numbers[1]=5
  "$meshtool" place "$work/expected_posed.dat" 0 "${numbers[@]}"
  same "$work/posed.dat" "$work/expected_posed.dat" meshpose
}

# ---- meshswap: choose the archive and the OBJ file, 替换 --------------------
drive_meshswap() {
  start meshswap
  main=$(wait_window "ZEPH 模型替换工具 ver0.3")
  click "$main" 508 139 440 84  # 打开 (open): the source, then the OBJ file
  choose_file 选择原始模型 "$work/sample.dat"
  choose_file 选择替换模型 "$work/wing.obj"
  click "$main" 508 139 308 84  # 替换 (replace)
  choose_file 保存替换后的模型 "$work/swapped.dat"
  confirm "ZEPH 模型替换工具 ver0.3" "$main"
  finish "$main"
  "$meshtool" swap "$work/sample.dat" "$work/wing.obj" "$work/expected_swapped.dat" >/dev/null
  same "$work/swapped.dat" "$work/expected_swapped.dat" meshswap
  cmp -s "$work/sample.dat" "$repo/samples/sample.dat" || fail "meshswap changed its source archive"
}

for program in "${programs[@]}"; do
  "drive_$program"
done
