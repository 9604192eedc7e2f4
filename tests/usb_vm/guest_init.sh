#!/bin/busybox sh
# The test machine's first process, from its initramfs: the host's root filesystem over 9p,
# read-only, under an overlay in memory; then the second stage, a script on the host's tree,
# named on the kernel's command line (vesk_stage2=...).
/bin/busybox --install -s /bin
export PATH=/bin
# Any failure here ends the machine at once, with the reason on its console.
fail() { echo "init: $*"; poweroff -f; }
mount -t proc proc /proc
mount -t sysfs sys /sys
mount -t devtmpfs dev /dev
# In the order their dependencies need.
while read -r m; do insmod "/modules/$m"; done < /modules/order
mkdir -p /lower /rw /newroot
mount -t 9p -o trans=virtio,version=9p2000.L,ro,cache=loose,msize=512000 hostroot /lower || fail "no host root"
mount -t tmpfs -o size=768m rw /rw
mkdir -p /rw/upper /rw/work
mount -t overlay -o lowerdir=/lower,upperdir=/rw/upper,workdir=/rw/work overlay /newroot || fail "no overlay"
mount --move /dev /newroot/dev
umount /proc /sys
exec switch_root /newroot /bin/bash "$vesk_stage2"
fail "no second stage"
