#!/usr/bin/env bash
# Installs every Debian package needed to build, run and test the program.
# Idempotent: packages already present are left alone. Run as root (or with sudo).
set -euo pipefail

PKGS=(
  build-essential cmake ninja-build pkg-config
  qt6-base-dev qt6-base-dev-tools libqt6printsupport6 libqt6opengl6-dev libgl-dev
  libqcustomplot-dev libqcustomplot2.1-qt6
  libhidapi-dev libudev-dev
  # Clicks made by the X server itself (XTest) in the tests under Xvfb.
  libxcb-xtest0-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  xvfb fonts-dejavu-core libxcb1-dev
  # Tests deliver input through the window system's queue (QWindowSystemInterface).
  qt6-base-private-dev
  # Qt's own dialog texts (file and print dialogs, standard buttons) in the chosen language.
  qt6-translations-l10n
  # The sanitizer build and the fuzz targets: clang with its sanitizer and libFuzzer runtimes.
  clang libclang-rt-14-dev
)

missing=()
for p in "${PKGS[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if [ "${#missing[@]}" -gt 0 ]; then
  SUDO=""
  [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -qq
  $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
