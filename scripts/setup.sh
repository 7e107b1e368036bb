#!/usr/bin/env bash
# Installs every Debian package Zorvik needs to build, run and test, skipping what is
# already there. Works as root or through sudo; never asks questions.
set -euo pipefail

BUILD_PACKAGES=(
  build-essential cmake ninja-build pkg-config lld
  qt6-base-dev qt6-multimedia-dev qt6-svg-dev libqt6svg6 qt6-image-formats-plugins
  nlohmann-json3-dev libicu-dev zlib1g-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  libxcb1-dev libxcb-shm0-dev libxcb-randr0-dev libxcb-xfixes0-dev libxcb-xtest0-dev
  libxcb-composite0-dev libxcb-keysyms1-dev libx11-dev libxi-dev libxtst-dev libxfixes-dev
  libtesseract-dev tesseract-ocr-eng libzxing-dev libheif-dev
  libavcodec-dev libavformat-dev libavfilter-dev libswscale-dev libswresample-dev libavutil-dev
  libpulse-dev libcanberra-dev sound-theme-freedesktop breeze-icon-theme
)
TEST_PACKAGES=(
  xvfb xdotool xclip x11-utils x11-xserver-utils openbox trayer dbus dbus-x11
  pulseaudio pulseaudio-utils imagemagick ffmpeg fonts-dejavu-core clang-format desktop-file-utils
  tesseract-ocr dunst libnotify-bin xcompmgr
)

packages=("${BUILD_PACKAGES[@]}")
if [ "${1:-}" = "--test" ]; then
  packages+=("${TEST_PACKAGES[@]}")
  # The agent-server tests drive it with the MCP client from the npm registry; a machine
  # that already has Node.js from elsewhere keeps it.
  command -v node >/dev/null 2>&1 || packages+=(nodejs)
  command -v npm >/dev/null 2>&1 || packages+=(npm)
fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -eq 0 ]; then
  as_root=()
elif command -v sudo >/dev/null 2>&1 && sudo -n true 2>/dev/null; then
  as_root=(sudo -n)
elif command -v sudo >/dev/null 2>&1 && [ -t 0 ]; then
  as_root=(sudo)
else
  echo "Zorvik: these Debian packages are missing: ${missing[*]}" >&2
  echo "Zorvik: run this script as root, or as a user allowed to use sudo, to install them." >&2
  exit 1
fi

echo "Zorvik: installing ${#missing[@]} missing packages: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
"${as_root[@]}" apt-get update -qq
"${as_root[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
