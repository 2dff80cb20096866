# Sourced by run.sh and test.sh: installs the Debian packages the build needs
# when they are missing, and configures the build folder.

PACKAGES=(
  g++ cmake make pkg-config
  libgtest-dev libbenchmark-dev
  assimp-utils locales
  libwxgtk3.2-dev xvfb xauth fonts-wqy-microhei
  libtinyobjloader-dev
  python3
)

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
