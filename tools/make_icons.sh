#!/usr/bin/env bash
# Draws the Windows programs' icons with ImageMagick and writes them beside
# each program's sources (meshpull/meshpull.ico, ...), where the Windows
# build takes them into the .exe files. Run by hand after changing a
# drawing; the .ico files are kept in the repository, so the build needs no
# ImageMagick.
#
# Each icon: a rounded tile in the program's colour, the wire frame of a
# small mesh, and the program's sign: an arrow out of the tile (meshpull
# takes models out), crossed axes (meshpose places them), two opposed
# arrows (meshswap swaps the first mesh).
set -euo pipefail
cd "$(dirname "$0")/.."
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

mesh="polyline 36,150 92,52 148,150 36,150 polyline 92,52 176,78 148,150"
declare -A colour=([meshpull]="#2f6db5" [meshpose]="#3c8c4a" [meshswap]="#c25f25")
declare -A sign=(
  [meshpull]="line 196,120 196,200 polygon 164,186 228,186 196,230"
  [meshpose]="line 146,196 234,196 line 190,152 190,240"
  [meshswap]="line 138,176 212,176 polygon 204,158 236,176 204,194 line 162,216 236,216 polygon 170,198 138,216 170,234"
)

for program in meshpull meshpose meshswap; do
  convert -size 256x256 xc:none \
    -fill "${colour[$program]}" -stroke none -draw "roundrectangle 8,8 247,247 44,44" \
    -fill none -stroke white -strokewidth 14 -draw "stroke-linejoin round $mesh" \
    -fill white -stroke white -strokewidth 16 -draw "${sign[$program]}" \
    -depth 8 "$work/$program.png"
  convert "$work/$program.png" -define icon:auto-resize=256,48,32,24,16 "$program/$program.ico"
  echo "wrote $program/$program.ico"
done
