#!/bin/sh
# Installs the Debian packages the project needs; does nothing when they are
# all present. Runs apt-get as root, or through sudo.
set -eu

PACKAGES="
  build-essential cmake ninja-build pkg-config ccache
  libgtest-dev libgmock-dev libbenchmark-dev
  libsdl2-dev libgl-dev libegl-dev libgles-dev libepoxy-dev
  libimgui-dev libstb-dev libjpeg62-turbo-dev libjpeg-turbo-progs libfreetype-dev libfontconfig-dev fonts-liberation
  libcapstone-dev nlohmann-json3-dev
  binutils-sh4-linux-gnu gcc-sh4-linux-gnu
  binutils-arm-linux-gnueabi gcc-arm-linux-gnueabi
  qemu-user genisoimage sox
  xvfb xauth xdotool imagemagick xdg-utils xfonts-base libx11-dev
  clang
"

missing=""
for package in $PACKAGES; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
    missing="$missing $package"
  fi
done

if [ -z "$missing" ]; then
  exit 0
fi

echo "Installing:$missing"
if [ "$(id -u)" -eq 0 ]; then
  run=""
elif command -v sudo >/dev/null 2>&1; then
  run="sudo"
else
  echo "Missing packages:$missing" >&2
  echo "Run this script as root (or install sudo) to install them." >&2
  exit 1
fi
$run apt-get update -qq
# shellcheck disable=SC2086
DEBIAN_FRONTEND=noninteractive $run apt-get install -y -qq --no-install-recommends $missing
