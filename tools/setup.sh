# Sourced by run.sh and test.sh: installs the Debian packages the build needs
# when they are missing, and configures the build folder.

PACKAGES=(
  g++ cmake make pkg-config
  libgtest-dev libbenchmark-dev
  assimp-utils locales
  libwxgtk3.2-dev xvfb xauth fonts-wqy-microhei
  libgtk-3-dev  # GTK's own calls where wx has none (a list's row height)
  libxtst-dev  # the window tests turn the wheel through XTest (wx_widget_view.cpp)
  adwaita-icon-theme  # the error icon of the message boxes (GTK's icon theme)
  libtinyobjloader-dev
  python3
  zlib1g-dev  # the PNG writer's deflate (platform/png.cpp)
  nlohmann-json3-dev  # glTF's JSON (gltf/), header-only: the Windows build uses the same headers
)
# The Windows build and its tests (./test.sh): MinGW-w64 with the posix
# thread model, GoogleTest's sources, wine to run the programs, and xdotool
# and xwininfo to drive their windows by real clicks and typing.
WINDOWS_PACKAGES=(
  g++-mingw-w64-x86-64-posix googletest
  libz-mingw-w64-dev  # zlib for MinGW, linked statically
  wine wine64
  xdotool x11-utils
)

# The Khronos glTF validator (npm gltf-validator), which a test of the
# glTF export runs (tools/validate_gltf_exports.sh), in .tools/ of the
# checkout, outside git. CMake registers that test when it is there.
GLTF_VALIDATOR_VERSION=2.0.0-dev.3.10
ensure_gltf_validator() {
  local dir=.tools/gltf-validator
  [ -f "$dir/node_modules/gltf-validator/package.json" ] && return 0
  # Debian's nodejs and npm, unless a Node.js that brings its own npm is there.
  command -v npm >/dev/null || ensure_packages nodejs npm
  echo "Installing: gltf-validator@$GLTF_VALIDATOR_VERSION (npm)"
  mkdir -p "$dir"
  npm install --prefix "$dir" --no-audit --no-fund "gltf-validator@$GLTF_VALIDATOR_VERSION" >/dev/null
}

ensure_packages() {
  local missing=()
  for p in "${PACKAGES[@]}" "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "Installing: ${missing[*]}"
  local sudo=""
  [ "$(id -u)" -ne 0 ] && sudo="sudo"
  export DEBIAN_FRONTEND=noninteractive
  $sudo apt-get update -q >/dev/null
  $sudo apt-get install -y -q --no-install-recommends "${missing[@]}" >/dev/null
}

configure_build() {
  local dir=$1; shift
  cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=Release "$@" >/dev/null
}

# A wine server for the prefix $1 that stays up until stop_wine, so that each
# Windows program starts in a quarter of a second, not three. The prefix is
# made now if it is new, and wine's own services start now too, apart from
# the tests: CTest would otherwise wait for the services' copies of the first
# test's output pipes, which live as long as the server.
start_wine() {
  export WINEPREFIX
  WINEPREFIX=$(realpath -m "$1")
  export WINEDEBUG=-all
  mkdir -p "$WINEPREFIX"
  wineserver -p </dev/null >/dev/null 2>&1
  tools/wine_run.sh "$WINEPREFIX" cmd /c exit </dev/null >/dev/null 2>&1
}

stop_wine() {
  wineserver -k </dev/null >/dev/null 2>&1 || true
}
