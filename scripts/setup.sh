#!/usr/bin/env bash
# Installs every Debian 12 package the project needs. Safe to run again:
# packages already present are skipped.
set -euo pipefail

PACKAGES=(
  build-essential cmake ninja-build ccache pkg-config python3 git
  clang-14 libclang-rt-14-dev
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  juce-modules-source juce-modules-source-data
  libboost1.74-all-dev libpoco-dev libssl-dev openssl
  libsqlite3-0 libsqlite3-dev libsndfile1 libsndfile1-dev
  librapidxml-dev libutfcpp-dev fst-dev
  zlib1g-dev libpng-dev libjpeg-dev libflac-dev libvorbis-dev
  libasound2-dev libfreetype-dev libfontconfig1-dev libcurl4-openssl-dev
  libx11-dev libxrandr-dev libxinerama-dev libxcursor-dev libxext-dev libxcomposite-dev libxtst-dev
  libgl-dev libglu1-mesa-dev mesa-common-dev libgl1-mesa-dri
  libgtk-3-dev libwebkit2gtk-4.0-dev
  xvfb xauth fonts-roboto fonts-font-awesome python3-fonttools
  fonts-droid-fallback fonts-nanum
  locales
  ardour
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive

if [ ${#missing[@]} -gt 0 ]; then
  $SUDO apt-get update -qq
  $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# A decimal-comma locale, so tests can show that number text ignores the C locale.
if ! locale -a 2>/dev/null | grep -i '^de_DE\.utf-\?8$' > /dev/null; then
  $SUDO sed -i 's/^# *\(de_DE\.UTF-8 UTF-8\)/\1/' /etc/locale.gen
  $SUDO locale-gen >/dev/null
fi
