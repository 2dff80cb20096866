#!/usr/bin/env bash
# Runs a Windows program under wine in the wine prefix PREFIX, which it
# creates on first use (the Windows build's CTest emulator):
#   tools/wine_run.sh PREFIX PROGRAM.exe ARGS...
# A running `wineserver -p` for the prefix (./test.sh starts one) makes each
# start take a quarter of a second instead of three.
#
# The prefix is a test machine's, and gets two settings the programs rely on
# for nothing:
#  - font replacements: wine links no Western face to a Chinese one, so the
#    texts Windows itself draws in its UI faces (the file dialogs, message
#    boxes, window captions) would show Chinese as empty boxes. Windows links
#    these faces to a Chinese face; here they are drawn with WenQuanYi Micro
#    Hei. (The programs' own controls fall back to a face with Chinese glyphs
#    by themselves.)
#  - no window manager runs on the virtual display, so wine draws the
#    windows' frames itself ("Managed" = "N") instead of waiting at every
#    window it hides for a manager that never answers.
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
      reg=$prefix.settings.reg
      {
        echo 'REGEDIT4'
        echo
        echo '[HKEY_CURRENT_USER\Software\Wine\Fonts\Replacements]'
        for face in "MS Sans Serif" "MS Reference Sans Serif" "MS Shell Dlg" "MS Shell Dlg 2" "Tahoma" "Segoe UI"; do
          echo "\"$face\"=\"WenQuanYi Micro Hei\""
        done
        echo
        echo '[HKEY_CURRENT_USER\Software\Wine\X11 Driver]'
        echo '"Managed"="N"'
      } >"$reg"
      # The file by its drive Z: name: reg takes an argument that starts with
      # '/' for a switch.
      wine reg import "Z:${reg//\//\\}" >/dev/null 2>&1 || { echo "wine_run.sh: cannot set up the wine prefix $prefix" >&2; exit 1; }
      rm -f "$reg"
      touch "$prefix/.ready"
    fi
  ) 9>"$prefix.lock"
fi
exec wine "$@"
