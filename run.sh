#!/usr/bin/env bash
# Builds the tools and runs the main job on the bundled sample archive.
#   ./run.sh             list the sample archive's chunks with meshtool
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
    echo "Chunks of samples/sample.dat:"
    exec build/meshtool chunks samples/sample.dat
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
