#!/usr/bin/env bash
# The glTF export of the sample and of the generated archives, .glb and
# .gltf (one with a Chinese file name, so its .bin is named by a
# percent-encoded URI), checked by the Khronos glTF validator: no error and
# no warning (tools/validate_gltf.js).
#   tools/validate_gltf_exports.sh MESHTOOL MAKE_SAMPLE VALIDATOR_DIR WORK_DIR
set -euo pipefail
meshtool=$1 make_sample=$2 validator=$3 work=$4
cd "$(dirname "$0")/.."
rm -rf "$work"
mkdir -p "$work"
cp samples/sample.dat "$work/sample.dat"
"$make_sample" --three-meshes "$work/three_meshes.dat"
"$make_sample" --game-like "$work/game_like.dat"
files=()
for a in sample three_meshes game_like; do
  "$meshtool" export "$work/$a.dat" "$work/$a.glb" 2>/dev/null
  "$meshtool" export "$work/$a.dat" "$work/$a 机身.gltf" 2>/dev/null
  files+=("$work/$a.glb" "$work/$a 机身.gltf")
done
node tools/validate_gltf.js "$validator" "${files[@]}"
