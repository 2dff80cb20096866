#!/usr/bin/env bash
# Fuzzes the readers of outside input for as long as you like:
#   tools/fuzz.sh [SECONDS_PER_TARGET] [TARGET...]     (default 600 s, every target)
# Builds the libFuzzer targets with clang, AddressSanitizer and
# UndefinedBehaviorSanitizer in build-fuzz/, and keeps each target's growing
# corpus in build-fuzz/corpus/TARGET between runs. Inputs that crash are
# written to build-fuzz/artifacts/; once the fault is fixed, copy the input
# into tests/fuzz/corpus/TARGET so every build replays it.
set -euo pipefail
cd "$(dirname "$0")/.."
source tools/setup.sh
ensure_packages clang libclang-rt-14-dev
seconds=${1:-600}
shift || true
CXX=clang++ configure_build build-fuzz -DMESH_FUZZ=ON -DMESH_SANITIZE=ON -DMESH_WINDOW_PROGRAMS=OFF -DMESH_BENCH=OFF
targets=("$@")
[ ${#targets[@]} -eq 0 ] && targets=($(sed -n 's/^set(FUZZ_TARGETS \(.*\))$/\1/p' CMakeLists.txt))
cmake --build build-fuzz --target "${targets[@]}" -j"$(nproc)"
for t in "${targets[@]}"; do
  mkdir -p "build-fuzz/corpus/$t" build-fuzz/artifacts
  cp -rn "tests/fuzz/corpus/$t"/. "build-fuzz/corpus/$t"/
  echo "== $t: ${seconds}s"
  "build-fuzz/$t" -max_total_time="$seconds" -rss_limit_mb=2048 -malloc_limit_mb=1024 -timeout=10 \
    -print_final_stats=1 -artifact_prefix="build-fuzz/artifacts/$t-" "build-fuzz/corpus/$t" 2>&1 |
    grep -E '^stat::(number_of_executed_units|peak_rss_mb)|^Done|ERROR|SUMMARY|Test unit written'
done
