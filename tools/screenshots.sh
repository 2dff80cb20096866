#!/usr/bin/env bash
# Takes the README's screenshots of the windows under a virtual display:
# meshpull with the sample archive opened and the chunk listing on
# (docs/meshpull.png), and after an export with the data shown
# (docs/meshpull-export.png).
# There is no window manager on the virtual display, so the picture shows the
# window's client area without a title bar.
set -euo pipefail
cd "$(dirname "$0")/.."
source tools/setup.sh
ensure_packages
configure_build build
cmake --build build --target screenshot -j"$(nproc)" >/dev/null

# The archive at a path a user might have, so the path box shows that, not
# this checkout's folder.
folder=/tmp/zeph-screenshot/ZEPH/模型
mkdir -p "$folder"
cp samples/sample.dat "$folder/sample.dat"
mkdir -p docs
shoot() { xvfb-run -a -s "-screen 0 1280x1024x24" build/screenshot "$@"; }
shoot meshpull "$folder/sample.dat" docs/meshpull.png
shoot meshpull-export "$folder/sample.dat" "$folder/sample.dat.obj" docs/meshpull-export.png
rm -rf /tmp/zeph-screenshot
echo "wrote docs/meshpull.png docs/meshpull-export.png"
