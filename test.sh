#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test:
#  1. build/ (g++, Release): unit tests, window tests under Xvfb, corpus replays;
#  2. build-asan/ (clang, AddressSanitizer + UndefinedBehaviorSanitizer): the
#     same tests again, window tests included, then each fuzz target for a
#     short bounded time with a fixed seed. Any sanitizer report fails the run;
#  3. build-win/ (MinGW-w64, the programs run under wine): the unit tests,
#     the window tests, the window programs driven by real clicks and typing,
#     meshtool.exe against build/meshtool on the same cases, byte for byte,
#     and the DLLs each program imports.
set -euo pipefail
cd "$(dirname "$0")"
source tools/setup.sh
ensure_packages clang libclang-rt-14-dev
ensure_gltf_validator
jobs=$(nproc)

# Warnings are errors in every build: the code compiles without any.
configure_build build -DMESH_WERROR=ON
cmake --build build -j"$jobs"
(cd build && ctest --output-on-failure -j"$jobs")

CXX=clang++ configure_build build-asan -DMESH_SANITIZE=ON -DMESH_FUZZ=ON -DMESH_FUZZ_SECONDS=15 \
  -DMESH_BENCH=OFF -DMESH_WERROR=ON
cmake --build build-asan -j"$jobs"
(
  cd build-asan
  export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
  ctest --output-on-failure -j"$jobs"
)

windows_start=$SECONDS
ensure_packages "${WINDOWS_PACKAGES[@]}"
xvfb-run -a -s "-screen 0 1100x800x24" tools/test_windows.sh
echo "Windows stage: $((SECONDS - windows_start)) s"
