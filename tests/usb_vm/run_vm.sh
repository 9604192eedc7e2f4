#!/usr/bin/env bash
# Boots the USB adapter's test machine and reports what the checks inside it found.
# The machine: Debian's kernel (tools/guest-kernel.sh) in QEMU's software emulation (never
# KVM), a busybox initramfs, the host's root filesystem shared read-only, and a second share
# for the logs. Inside it the adapter is a USB HID gadget on the kernel's dummy host controller.
#
#   run_vm.sh KERNEL_DIR WORK_DIR STAGE2 [STAGE2 ARGUMENTS...]
#
# Exit: 0 passed, 1 failed, 77 skipped (no QEMU, no kernel).
set -uo pipefail
export PATH="$PATH:/usr/sbin:/sbin"  # modprobe, for a caller who is not root
mkdir -p "$2"
kdir="$(realpath -m "$1")" work="$(realpath "$2")" stage2="$(realpath "$3")"
shift 3
limit="${VESK_VM_LIMIT:-300}"  # seconds the machine may run at most
# A named processor without AVX: under QEMU 7.2's emulation of the newest features (-cpu max)
# Qt's AVX2 drawing code faults, and a check that paints the chart would crash for that alone.
cpu="${VESK_VM_CPU:-Nehalem}"

skip() { echo "SKIPPED: $*"; exit 77; }
command -v qemu-system-x86_64 >/dev/null || skip "qemu-system-x86_64 is not installed (tools/setup.sh installs it)"
for tool in busybox:busybox-static modprobe:kmod cpio:cpio; do
  command -v "${tool%%:*}" >/dev/null || skip "${tool%%:*} is not installed (tools/setup.sh installs ${tool#*:})"
done
kernel="$(ls "$kdir"/root/boot/vmlinuz-* 2>/dev/null | head -n1)"
[ -n "$kernel" ] && ls "$kdir"/*.ready >/dev/null 2>&1 ||
  skip "no kernel in $kdir (tools/setup.sh fetches Debian's linux-image-amd64 there)"
version="${kernel##*/vmlinuz-}"
modules="$kdir/root/lib/modules/$version"

# The initramfs: busybox, the first stage and the modules that mount the root filesystem.
# Made once per kernel: its modules must be that kernel's.
initrd="$work/initramfs-$version.cpio.gz"
here="$(cd "$(dirname "$0")" && pwd)"
if [ ! -s "$initrd" ] || [ "$here/guest_init.sh" -nt "$initrd" ]; then
  tree="$work/initramfs"
  rm -rf "$tree" "$work"/initramfs-*.cpio.gz && mkdir -p "$tree"/{bin,proc,sys,dev,modules}
  cp "$(command -v busybox)" "$tree/bin/busybox"
  cp "$here/guest_init.sh" "$tree/init" && chmod +x "$tree/init"
  for m in virtio_pci 9pnet_virtio 9p overlay; do
    modprobe -d "$kdir/root" -S "$version" --show-depends "$m" | awk '$1 == "insmod" {print $2}'
  done | awk '!seen[$0]++' | while read -r ko; do
    cp "$ko" "$tree/modules/" && basename "$ko" >> "$tree/modules/order"
  done
  (cd "$tree" && find . | cpio -o -H newc --quiet | gzip -1) > "$initrd.new" && mv "$initrd.new" "$initrd"
fi

out="$work/out"
rm -rf "$out" && mkdir -p "$out"
printf '%s\n' "$@" > "$out/args"
echo "booting the test machine (kernel $version, at most ${limit}s)"
start=$SECONDS
# Software emulation only: a KVM device here may be of a kind that does not boot this kernel.
timeout --kill-after=10 "$limit" qemu-system-x86_64 \
  -accel tcg,thread=multi -cpu "$cpu" -smp 2 -m 1536 \
  -nodefaults -no-reboot -display none -serial "file:$out/console.log" \
  -kernel "$kernel" -initrd "$initrd" \
  -append "console=ttyS0 panic=-1 loglevel=4 rdinit=/init vesk_stage2=$stage2 vesk_modules=$modules" \
  -virtfs local,path=/,mount_tag=hostroot,security_model=none,readonly=on,multidevs=remap \
  -virtfs "local,path=$out,mount_tag=out,security_model=none,multidevs=remap" \
  </dev/null
qemu=$?
echo "the machine ran $((SECONDS - start))s"
for log in "$out"/*.log; do
  [ -f "$log" ] && [ "$(basename "$log")" != console.log ] && { echo "----- ${log##*/}"; cat "$log"; }
done
if [ "$qemu" -eq 124 ] || [ "$qemu" -eq 137 ]; then
  echo "FAILED: the machine did not end within ${limit}s; the end of its console:"
  tail -n 40 "$out/console.log"
  exit 1
fi
if [ ! -f "$out/result" ]; then
  echo "FAILED: the machine ended (QEMU status $qemu) without a result; the end of its console:"
  tail -n 40 "$out/console.log"
  exit 1
fi
result="$(cat "$out/result")"
[ "$result" = 77 ] && skip "$(cat "$out/skip-reason" 2>/dev/null)"
[ "$result" = 0 ] || { echo "FAILED: the checks in the machine failed (status $result)"; exit 1; }
echo "PASSED"
