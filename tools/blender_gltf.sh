#!/usr/bin/env bash
# Makes the files of tests/data/gltf/ anew with Blender (Debian's `blender`,
# not needed by ./test.sh): exports the sample and the game-like archive of
# tests/data/obj/blender_round_trip/ as
# .glb, then lets tools/blender_gltf.py import each into Blender and export
# it again, untouched and after each of a few edits of one object.
set -euo pipefail
cd "$(dirname "$0")/.."
command -v blender >/dev/null || { echo "blender is not installed (apt-get install blender)" >&2; exit 1; }
cmake --build build --target meshtool -j2 >/dev/null
out=tests/data/gltf
mkdir -p "$out"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
build/meshtool export samples/sample.dat "$work/sample.glb"
build/meshtool export tests/data/obj/blender_round_trip/game_like.dat "$work/game_like.glb"
# The sample's wing and the game-like archive's 机身 are edited.
blender -b --factory-startup -P tools/blender_gltf.py -- "$PWD/$out" \
  "$work/sample.glb" wing "$work/game_like.glb" 机身 2>&1 | grep -E '^wrote|Error' || true
blender --version | head -1
