#!/usr/bin/env bash
# Runs a Windows program under wine in the wine prefix PREFIX, which it
# creates on first use (the Windows build's CTest emulator):
#   tools/wine_run.sh PREFIX PROGRAM.exe ARGS...
# A running `wineserver -p` for the prefix (./test.sh starts one) makes each
# start take a quarter of a second instead of three.
set -euo pipefail
prefix=$(realpath -m "$1")  # wine wants it absolute
shift
export WINEPREFIX=$prefix WINEDEBUG=-all
if [ ! -e "$prefix/.ready" ]; then
  mkdir -p "$(dirname "$prefix")"
  # One process creates the prefix; others started meanwhile wait for it.
  # Without Mono and Gecko, which the tools do not use and wine would offer to
  # download.
  (
    flock 9
    if [ ! -e "$prefix/.ready" ]; then
      # wineboot reports failures of parts that need a display (the desktop,
      # the tray); the prefix is made whatever they say.
      WINEDLLOVERRIDES="mscoree,mshtml=" wine wineboot --init >/dev/null 2>&1 || true
      [ -d "$prefix/drive_c/windows/system32" ] || { echo "wine_run.sh: cannot create the wine prefix $prefix" >&2; exit 1; }
      touch "$prefix/.ready"
    fi
  ) 9>"$prefix.lock"
fi
exec wine "$@"
