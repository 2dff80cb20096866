#!/usr/bin/env bash
# Runs one libFuzzer target for a bounded time with a fixed seed, starting
# from a copy of its regression corpus. Fails when the fuzzer finds a crash,
# a hang, a sanitizer report or memory growth; the input that did it is kept
# in ARTIFACTS (add it to tests/fuzz/corpus/TARGET once fixed).
#   run_fuzzer.sh FUZZER CORPUS SECONDS ARTIFACTS
set -euo pipefail
fuzzer=$1 corpus=$2 seconds=$3 artifacts=$4
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp -r "$corpus"/. "$work"/
mkdir -p "$artifacts"
name=$(basename "$fuzzer")
"$fuzzer" -seed=1 -max_total_time="$seconds" -rss_limit_mb=2048 -malloc_limit_mb=1024 -timeout=10 \
  -print_final_stats=1 -artifact_prefix="$artifacts/$name-" "$work" 2>"$work.log" || {
  status=$?
  tail -n 40 "$work.log"
  rm -f "$work.log"
  exit $status
}
grep -E '^stat::(number_of_executed_units|peak_rss_mb)|^Done' "$work.log" || true
rm -f "$work.log"
