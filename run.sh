#!/usr/bin/env bash
# Builds the tools and runs the main job on the bundled sample archive.
#   ./run.sh             export the sample archive's meshes to out/sample.obj
#   ./run.sh meshtool …  run meshtool with your own arguments
#   ./run.sh meshpull    open a program's window (meshpull, meshpose, meshswap)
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
  meshpull|meshpose|meshswap)
    targets=$(cmake --build build --target help)
    if ! grep -Eq "^(\.\.\. )?$what(:| |\$)" <<<"$targets"; then
      echo "run.sh: $what is not built yet" >&2
      exit 2
    fi
    if [ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
      echo "run.sh: $what opens a window and needs a display (try: xvfb-run -a ./run.sh $what)" >&2
      exit 1
    fi
    cmake --build build --target "$what" -j"$(nproc)" >/dev/null
    exec "build/$what"
    ;;
  *)
    echo "run.sh: unknown program '$what' (try: ./run.sh, ./run.sh meshtool --help, ./run.sh meshpull)" >&2
    exit 2
    ;;
esac
