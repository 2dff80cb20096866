#!/usr/bin/env bash
# Takes the README's screenshots of the windows under a virtual display:
#   docs/meshpull.png  the sample archive opened with the chunk listing on
#   docs/meshpull-export.png  after an export with the data shown
#   docs/meshpose.png  the sample archive opened, its first mesh's numbers shown
#   docs/meshswap.png  the sample archive and an OBJ file chosen
#   docs/meshpull-preview.png, docs/meshpose-preview.png, docs/meshswap-preview.png
#                      each window with its preview beside it (meshswap's of
#                      a sphere from tests/data/obj)
# and the Windows set, taken by build-win/screenshot.exe (the Win32 backend)
# under wine:
#   docs/windows-meshpull.png, docs/windows-meshpose.png, docs/windows-meshswap.png,
#   docs/windows-meshpull-preview.png, docs/windows-meshpose-preview.png,
#   docs/windows-meshswap-preview.png
# There is no window manager on the virtual display, so the pictures show the
# windows' client areas without a title bar.
set -euo pipefail
cd "$(dirname "$0")/.."
source tools/setup.sh
ensure_packages
configure_build build
cmake --build build --target screenshot -j"$(nproc)" >/dev/null

# The archive at a path a user might have, so the path box shows that, not
# this checkout's folder.
folder=/tmp/zeph-screenshot/ZEPH/模型
mkdir -p "$folder"
cp samples/sample.dat "$folder/sample.dat"
cp tests/data/obj/dialect/wing.obj tests/data/obj/dialect/sphere_two_meshes.obj "$folder/"
mkdir -p docs
# Wide enough for a window and its preview side by side.
for program in meshpull meshpull-export meshpose meshswap meshpull-preview meshpose-preview meshswap-preview; do
  model=()
  [ "$program" = meshswap ] && model=("$folder/wing.obj")
  [ "$program" = meshswap-preview ] && model=("$folder/sphere_two_meshes.obj")
  xvfb-run -a -s "-screen 0 1700x1100x24" build/screenshot "$program" "$folder/sample.dat" "docs/$program.png" \
    "${model[@]}"
  echo "wrote docs/$program.png"
done
rm -rf /tmp/zeph-screenshot

# The Windows set: the archive in the wine prefix's drive C:, where a user
# of the programs would have it.
configure_build build-win -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake
cmake --build build-win --target screenshot -j"$(nproc)" >/dev/null
folder=build-win/wine/drive_c/ZEPH/models
tools/wine_run.sh build-win/wine cmd /c exit  # makes the prefix when it is new
# That session has no display: ended now, so that the screenshots do not join
# it (their windows could not be created there).
WINEPREFIX=$(realpath build-win/wine) wineserver -k || true
mkdir -p "$folder"
cp samples/sample.dat tests/data/obj/dialect/wing.obj tests/data/obj/dialect/sphere_two_meshes.obj "$folder/"
# One virtual display for them all, and wine's own processes ended before
# it goes; a picture that could not be taken is said and fails the script.
xvfb-run -a -s "-screen 0 1700x1100x24" bash -c '
  status=0
  for program in meshpull meshpose meshswap meshpull-preview meshpose-preview meshswap-preview; do
    model=()
    [ "$program" = meshswap ] && model=("C:\\ZEPH\\models\\wing.obj")
    [ "$program" = meshswap-preview ] && model=("C:\\ZEPH\\models\\sphere_two_meshes.obj")
    if tools/wine_run.sh build-win/wine build-win/screenshot.exe "$program" "C:\\ZEPH\\models\\sample.dat" \
      "docs/windows-$program.png" "${model[@]}"; then
      echo "wrote docs/windows-$program.png"
    else
      echo "screenshots.sh: the Windows picture of $program was not taken" >&2
      status=1
    fi
  done
  WINEPREFIX=$(realpath build-win/wine) wineserver -k
  exit $status'
