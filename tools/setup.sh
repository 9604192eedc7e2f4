#!/usr/bin/env bash
# Installs every Debian package needed to build, run and test the program, and fetches the
# kernel for the USB adapter's test machine into the build folder (default build/).
# Idempotent: packages already present are left alone. Run as root (or with sudo).
#
#   tools/setup.sh [BUILD_DIR]
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$top/build}"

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
  # The check that every include stays within its layer.
  python3
  # The USB adapter test: a small machine in software emulation with a USB HID gadget on the
  # kernel's dummy host controller, booted from a busybox initramfs (made with cpio, modules
  # listed by kmod), udev applying the adapter's rule inside it.
  qemu-system-x86 busybox-static udev kmod cpio
)

missing=()
for p in "${PKGS[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO="sudo"
if [ "${#missing[@]}" -gt 0 ]; then
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -qq
  $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# Its kernel: only from Debian's packages. Without it that test is skipped, the rest runs.
# Fetched as the caller, so that the build folder stays theirs.
bash "$top/tools/guest-kernel.sh" "$build/guest-kernel" ||
  echo "setup: the kernel for the USB adapter test could not be fetched; that test will be skipped" >&2
