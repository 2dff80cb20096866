#!/usr/bin/env bash
# Checks that each Windows program imports only DLLs that come with every
# Windows, so that the .exe files run on their own (the C++ run-time and
# winpthread are linked in with -static):
#   tools/check_imports.sh PROGRAM.exe...
# Prints each program's size and imports; exits 1 when one imports another DLL.
set -euo pipefail

# KERNEL32  files, processes, code pages, the user's regional settings
# msvcrt    the C run-time library of MinGW-w64 (Windows' own msvcrt.dll)
# SHELL32   CommandLineToArgvW, meshtool's UTF-16 arguments
# USER32    the windows, controls, message boxes (the window programs)
# GDI32     fonts and painting
# COMCTL32  the common controls (version 6 by the manifest), subclassing
# comdlg32  the open and save dialogs
# ole32     COM, for the folder dialog (IFileDialog)
allowed=(KERNEL32.dll msvcrt.dll SHELL32.dll USER32.dll GDI32.dll COMCTL32.dll comdlg32.dll ole32.dll)

status=0
for exe in "$@"; do
  mapfile -t imports < <(x86_64-w64-mingw32-objdump -p "$exe" | sed -n 's/^\tDLL Name: //p')
  echo "$(basename "$exe"): $(stat -c %s "$exe") bytes, imports ${imports[*]}"
  for dll in "${imports[@]}"; do
    known=0
    for ok in "${allowed[@]}"; do
      [ "${dll,,}" = "${ok,,}" ] && known=1
    done
    if [ "$known" -eq 0 ]; then
      echo "check_imports: $(basename "$exe") imports $dll, which does not come with Windows or is not expected" >&2
      status=1
    fi
  done
done
exit "$status"
