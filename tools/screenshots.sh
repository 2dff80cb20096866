#!/usr/bin/env bash
# Takes the README's screenshots of the windows under a virtual display:
#   docs/meshpull.png  the sample archive opened with the chunk listing on
#   docs/meshpull-export.png  after an export with the data shown
#   docs/meshpose.png  the sample archive opened, its first mesh's numbers shown
#   docs/meshswap.png  the sample archive and an OBJ file chosen
# There is no window manager on the virtual display, so the pictures show the
# windows' client areas without a title bar.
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
cp tests/data/obj/dialect/wing.obj "$folder/wing.obj"
mkdir -p docs
for program in meshpull meshpull-export meshpose meshswap; do
  model=()
  [ "$program" = meshswap ] && model=("$folder/wing.obj")
  xvfb-run -a -s "-screen 0 1280x1024x24" build/screenshot "$program" "$folder/sample.dat" "docs/$program.png" \
    "${model[@]}"
  echo "wrote docs/$program.png"
done
rm -rf /tmp/zeph-screenshot
