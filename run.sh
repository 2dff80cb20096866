#!/usr/bin/env bash
# Builds the tools and runs the main job on the bundled sample archive.
#   ./run.sh             export the sample archive's meshes to out/sample.obj
#   ./run.sh meshtool …  run meshtool with your own arguments
#   ./run.sh meshpull    open a program's window (meshpull, meshpose, meshswap)
#   ./run.sh windows     build the Windows programs and pack the release zip
set -euo pipefail
cd "$(dirname "$0")"
source tools/setup.sh
what=${1:-}

if [ "$what" = windows ]; then
  # Cross-built with MinGW-w64 in build-win/; the zip holds the four stripped
  # programs, this README and the sample archive, in one folder.
  ensure_packages "${WINDOWS_PACKAGES[@]}"
  configure_build build-win -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake
  programs=(meshtool meshpull meshpose meshswap)
  cmake --build build-win --target "${programs[@]}" -j"$(nproc)" >/dev/null
  version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' build-win/CMakeCache.txt)
  name=zeph-mesh-tools-$version-win64
  mkdir -p dist
  rm -rf "dist/$name" "dist/$name.zip"
  mkdir "dist/$name"
  for program in "${programs[@]}"; do
    x86_64-w64-mingw32-strip -o "dist/$name/$program.exe" "build-win/$program.exe"
  done
  cp README.md samples/sample.dat "dist/$name/"
  (cd dist && cmake -E tar cf "$name.zip" --format=zip "$name")
  rm -rf "dist/$name"
  echo "$(pwd)/dist/$name.zip"
  exit 0
fi

ensure_packages
configure_build build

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
    echo "run.sh: unknown program '$what' (try: ./run.sh, ./run.sh meshtool --help, ./run.sh meshpull, ./run.sh windows)" >&2
    exit 2
    ;;
esac
