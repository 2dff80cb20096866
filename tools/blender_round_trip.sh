#!/usr/bin/env bash
# Makes the files of tests/data/obj/blender_round_trip/ anew with Blender
# (Debian's `blender`, not needed by ./test.sh): exports the sample and the
# three-mesh archive for a modelling program, then lets
# tools/blender_round_trip.py edit one object of each and export it with the
# exporters' common option sets.
set -euo pipefail
cd "$(dirname "$0")/.."
command -v blender >/dev/null || { echo "blender is not installed (apt-get install blender)" >&2; exit 1; }
cmake --build build --target meshtool make_sample -j2 >/dev/null
out=tests/data/obj/blender_round_trip
mkdir -p "$out"
build/make_sample --three-meshes "$out/three_meshes.dat"
build/meshtool export samples/sample.dat "$out/sample.obj" --objects --utf8-names
build/meshtool export "$out/three_meshes.dat" "$out/three_meshes.obj" --objects --utf8-names --correct
# The sample's wing and the three-mesh archive's 机身 are edited.
blender -b --factory-startup -P tools/blender_round_trip.py -- "$PWD/$out" \
  "$PWD/$out/sample.obj" wing "$PWD/$out/three_meshes.obj" 机身 2>&1 | grep -E '^wrote|Error' || true
blender --version | head -1
