#!/usr/bin/env bash
# Installs every Debian package the build and the tests need.
# Used by .ci/run and by the README's commands; safe to run again.
set -euo pipefail

PACKAGES=(
  build-essential
  cmake
  ninja-build
  pkg-config
  libgtest-dev
  libgmock-dev
  libbenchmark-dev
  libgmp-dev
  libfreetype-dev
  libfontconfig-dev
  libpng-dev
  libx11-dev
  libxext-dev
  libxrandr-dev
  libxfixes-dev
  xvfb
  xclip
  libxtst6
  fonts-dejavu-core
  fonts-liberation
  libxml2-utils
  libjpeg62-turbo-dev
  libjpeg-turbo-progs
  imagemagick
  netpbm
  giflib-tools
  fig2dev
  libwmf-bin
  libtiff-dev
  libpoppler-private-dev
  libtiff-tools
  libnetpbm-dev
  zlib1g-dev
  clang
  libclang-rt-14-dev
  libcups2-dev
  libcairo2-dev
  cups-daemon
  cups-client
  poppler-utils
  libpoppler-cpp-dev
  ghostscript
  python3-ezdxf
  python3-pil
  hp2xx
  xdg-utils
  clang
  libclang-rt-14-dev
)

missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if [ ${#missing[@]} -gt 0 ]; then
  SUDO=""
  [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -q
  $SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"
fi
