#!/usr/bin/env bash
# Installs every Debian package the build, the game and the tests use.
# Packages already present are skipped, so a second run takes seconds.
#   --list   prints the package names, one a line, and installs nothing
#            (tools/check-deps.sh reads the list this way).
set -euo pipefail

PACKAGES=(
  build-essential cmake ninja-build pkg-config python3
  libsdl2-dev libsdl2-mixer-dev libsdl2-ttf-dev
  libode-dev
  liblua5.1-0-dev lua-bitop-dev
  libcurl4-openssl-dev zlib1g-dev
  libguichan-dev
  libglew-dev libglu1-mesa-dev libgl-dev
  libtinyobjloader-dev libutfcpp-dev libmd-dev
  libgtest-dev libgmock-dev libbenchmark-dev libvorbis-dev
  xvfb xauth xdotool libgl1-mesa-dri libglx-mesa0
  imagemagick
  fonts-crosextra-carlito fonts-freefont-ttf fonts-wqy-microhei
  ca-certificates openssl python3
  libsecret-1-dev gnome-keyring libsecret-tools dbus
  povray
)

if [ "${1:-}" = "--list" ]; then
  printf '%s\n' "${PACKAGES[@]}"
  exit 0
fi

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  echo "install-deps: all packages present"
  exit 0
fi

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
echo "install-deps: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
