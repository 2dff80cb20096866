#!/usr/bin/env bash
# Builds the tools and runs the main job on the bundled sample archive.
#   ./run.sh             export the sample archive's meshes to out/sample.obj
#   ./run.sh meshtool …  run meshtool with your own arguments
set -euo pipefail
cd "$(dirname "$0")"
source tools/setup.sh
ensure_packages
configure_build build

what=${1:-}
case "$what" in
  "")
    cmake --build build --target meshtool -j"$(nproc)" >/dev/null
    mkdir -p out
    build/meshtool export samples/sample.dat out/sample.obj
    echo "The meshes of samples/sample.dat are in $(pwd)/out/sample.obj"
    ;;
  meshtool)
    cmake --build build --target meshtool -j"$(nproc)" >/dev/null
    shift
    exec build/meshtool "$@"
    ;;
  *)
    echo "run.sh: unknown program '$what' (try: ./run.sh, ./run.sh meshtool --help)" >&2
    exit 2
    ;;
esac
