#!/usr/bin/env bash
# Makes the files of tests/data/obj/blender_round_trip/ anew with Blender
# (Debian's `blender`, not needed by ./test.sh): exports the sample, the
# three-mesh archive and the game-like one for a modelling program, then
# lets tools/blender_round_trip.py edit one object of each and export it
# with the exporters' common option sets.
#
#   tools/blender_round_trip.sh            the files of the folder
#   tools/blender_round_trip.sh measure    every importer and exporter option
#                                          set on the untouched exports: how
#                                          many meshes swap --by-name rebuilds
set -euo pipefail
cd "$(dirname "$0")/.."
command -v blender >/dev/null || { echo "blender is not installed (apt-get install blender)" >&2; exit 1; }
cmake --build build --target meshtool make_sample -j2 >/dev/null
out=tests/data/obj/blender_round_trip
if [ "${1:-}" = measure ]; then
  work=$(mktemp -d)
  build/make_sample --three-meshes "$work/three_meshes.dat"
  build/make_sample --game-like "$work/game_like.dat"
  cp samples/sample.dat "$work/sample.dat"
  for a in sample three_meshes game_like; do
    build/meshtool export "$work/$a.dat" "$work/$a.obj" --objects --utf8-names 2>/dev/null
  done
  blender -b --factory-startup -P tools/blender_round_trip.py -- --measure "$work" \
    "$work/sample.obj" "$work/three_meshes.obj" "$work/game_like.obj" >/dev/null 2>&1
  # One line per file: ARCHIVE--IMPORT--EXPORT, then the meshes rebuilt of
  # those listed, or the refusal.
  for obj in "$work"/*--*.obj; do
    name=$(basename "$obj" .obj)
    summary=$(build/meshtool swap "$work/${name%%--*}.dat" "$obj" "$work/out.dat" --by-name --dry-run 2>&1) ||
      { printf '%s\trefused: %s\n' "$name" "$(head -1 <<<"$summary")"; continue; }
    meshes=$(grep -c "^mesh " <<<"$summary")
    printf '%s\t%s of %s rebuilt\n' "$name" "$(grep "^mesh " <<<"$summary" | grep -vc unchanged)" "$meshes"
  done
  rm -rf "$work"
  exit 0
fi
mkdir -p "$out"
build/make_sample --three-meshes "$out/three_meshes.dat"
build/meshtool export samples/sample.dat "$out/sample.obj" --objects --utf8-names
build/meshtool export "$out/three_meshes.dat" "$out/three_meshes.obj" --objects --utf8-names --correct
build/make_sample --game-like "$out/game_like.dat"
build/meshtool export "$out/game_like.dat" "$out/game_like.obj" --objects --utf8-names
# The sample's wing, the three-mesh archive's 机身 and the game-like one's 机身 are edited.
blender -b --factory-startup -P tools/blender_round_trip.py -- "$PWD/$out" \
  "$PWD/$out/sample.obj" wing "$PWD/$out/three_meshes.obj" 机身 "$PWD/$out/game_like.obj" 机身 2>&1 |
  grep -E '^wrote|Error' || true
blender --version | head -1
