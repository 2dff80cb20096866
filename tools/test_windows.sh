#!/usr/bin/env bash
# The Windows stage of ./test.sh, which runs it under a virtual display so
# that wine's desktop, and the windows, have one:
#   xvfb-run -a -s "-screen 0 1100x800x24" tools/test_windows.sh
# Builds build-win/ with MinGW-w64, runs its tests under wine through CTest
# (in the wine prefix build-win/wine): the unit tests, the window tests shown
# by the Win32 backend, and the three window programs driven by real clicks
# and typing (tests/window/drive_programs.sh); then runs meshtool.exe against
# the Linux build/meshtool on the same cases (tools/cross_check.sh; build/
# must hold meshtool and make_sample) and checks the DLLs each program
# imports.
set -euo pipefail
cd "$(dirname "$0")/.."
source tools/setup.sh
jobs=$(nproc)

start_wine build-win/wine
trap stop_wine EXIT
configure_build build-win -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake -DMESH_WERROR=ON
cmake --build build-win -j"$jobs"
(cd build-win && ctest --output-on-failure -j"$jobs")
tools/cross_check.sh build build-win
tools/check_imports.sh build-win/mesh*.exe
