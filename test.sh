#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test.
set -euo pipefail
cd "$(dirname "$0")"
source tools/setup.sh
ensure_packages
configure_build build
cmake --build build -j"$(nproc)"
cd build
ctest --output-on-failure -j"$(nproc)"
