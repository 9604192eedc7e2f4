#!/usr/bin/env bash
# Fetches Debian's kernel for the test machine of the USB adapter test: the package that
# linux-image-amd64 names, downloaded with apt-get and unpacked with dpkg -x into DEST (nothing
# is installed, /boot is not touched), with the module list its package would have made.
# Idempotent: a kernel already unpacked is kept.
#
#   tools/guest-kernel.sh DEST
set -euo pipefail
export PATH="$PATH:/usr/sbin:/sbin"  # depmod, for a caller who is not root
dest="${1:?usage: guest-kernel.sh DEST}"
kernel_package() { apt-cache depends linux-image-amd64 2>/dev/null | awk '/Depends: linux-image-/ {print $2; exit}'; }
pkg="$(kernel_package)"
# A machine whose package lists were never fetched (or were cleaned) knows no kernel yet.
if [ -z "$pkg" ]; then
  SUDO=""
  [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  $SUDO apt-get update -qq && pkg="$(kernel_package)"
fi
[ -n "$pkg" ] || { echo "guest-kernel: no linux-image-amd64 in the package lists" >&2; exit 1; }
[ -f "$dest/$pkg.ready" ] && exit 0

mkdir -p "$dest"
rm -rf "$dest/root" "$dest"/*.deb "$dest"/*.ready
# Downloaded as the caller (no root needed): root's download would go through the _apt user,
# who may not write here.
(cd "$dest" && apt-get download -qq -o APT::Sandbox::User="$(id -un)" "$pkg")
dpkg -x "$dest/${pkg}"_*.deb "$dest/root"
rm -f "$dest/${pkg}"_*.deb
version="$(ls "$dest/root/lib/modules")"
depmod -b "$dest/root" "$version"
touch "$dest/$pkg.ready"
