#!/bin/bash
# The test machine's second stage, as its first process on the overlay root: the kernel's
# modules, udev with the adapter's rule, the adapter as a USB HID gadget (unbound), two users,
# then the checks, once as a user whom the rule lets use the adapter and once as one it does
# not. Everything it writes to the host goes to the log share; the machine powers off at the
# end whatever happens.
#
# Arguments (from run_vm.sh's args file): SOURCE_DIR GUEST_CHECKS [CHECK ARGUMENTS...]
set -u
export PATH=/usr/sbin:/usr/bin:/sbin:/bin
mount -t proc proc /proc
mount -t sysfs sys /sys
mount -t tmpfs -o mode=755 run /run
out=/run/vesk-out
mkdir -p "$out"
mount -t 9p -o trans=virtio,version=9p2000.L out "$out"
exec >"$out/guest.log" 2>&1

finish() {
  trap - EXIT
  echo "$1" > "$out/result"
  sync
  echo o > /proc/sysrq-trigger
  sleep 60
}
trap 'finish 1' EXIT
fail() { echo "guest: $*"; finish 1; }
mapfile -t args < "$out/args"
source_dir="${args[0]}" checks="${args[1]}"
echo "guest: up after $(cut -d' ' -f1 /proc/uptime)s"

# Nothing is mounted over the host's folders (the project may well live in /tmp): what the
# machine writes there goes to the overlay's memory.
mkdir -p /dev/pts /dev/shm
mount -t devpts -o gid=5,mode=620,ptmxmode=666 devpts /dev/pts
mount -t tmpfs -o mode=1777 shm /dev/shm
mkdir -p /tmp/.X11-unix && chmod 1777 /tmp /tmp/.X11-unix

# The kernel's modules where modprobe and udev look for them.
modules="/usr/lib/modules/$(uname -r)"
mkdir -p "$modules" && mount --bind "$vesk_modules" "$modules"
mount -t configfs configfs /sys/kernel/config 2>/dev/null || { modprobe configfs && mount -t configfs configfs /sys/kernel/config; }
# Two device controllers: two adapters can be plugged at once.
modprobe dummy_hcd num=2 || fail "module dummy_hcd"
for m in libcomposite usb_f_hid usbhid hid_generic; do modprobe "$m" || fail "module $m"; done

# udev with the adapter's rule, as a system with the program installed has it.
mkdir -p /etc/udev/rules.d
cp "$source_dir/udev/70-orvanta-kembarune.rules" /etc/udev/rules.d/
/lib/systemd/systemd-udevd --daemon || fail "systemd-udevd"
udevadm trigger --action=add >/dev/null 2>&1
udevadm settle --timeout=30

# The adapters: vendor-defined, numbered reports, input report 1 and output report 4 of 64
# bytes each, the drive maker's name as their manufacturer text; told apart by their serial
# numbers. The first one's node on this side is /dev/hidg0, the second one's /dev/hidg1.
make_adapter() {  # GADGET SERIAL
  local g="$1"
  mkdir "$g" || fail "no USB gadget support"
  echo 0x1234 > "$g/idVendor"
  echo 0x0745 > "$g/idProduct"
  mkdir "$g/strings/0x409"
  echo "ORVANTA DRIVES" > "$g/strings/0x409/manufacturer"
  echo "USB Adapter" > "$g/strings/0x409/product"
  echo "$2" > "$g/strings/0x409/serialnumber"
  mkdir "$g/functions/hid.usb0"
  echo 0 > "$g/functions/hid.usb0/protocol"
  echo 0 > "$g/functions/hid.usb0/subclass"
  echo 65 > "$g/functions/hid.usb0/report_length"
  printf '\x06\x00\xff\x09\x01\xa1\x01'\
'\x85\x01\x09\x01\x15\x00\x26\xff\x00\x75\x08\x95\x40\x81\x02'\
'\x85\x04\x09\x02\x15\x00\x26\xff\x00\x75\x08\x95\x40\x91\x02\xc0' > "$g/functions/hid.usb0/report_desc"
  mkdir "$g/configs/c.1"
  echo 100 > "$g/configs/c.1/MaxPower"
  ln -s "$g/functions/hid.usb0" "$g/configs/c.1/"
}
g=/sys/kernel/config/usb_gadget/adapter
g2=/sys/kernel/config/usb_gadget/adapter2
make_adapter "$g" A17
make_adapter "$g2" B42
udcs=($(ls /sys/class/udc))  # no /dev/fd here for a process substitution
[ "${#udcs[@]}" -ge 2 ] || fail "fewer than two USB device controllers: ${udcs[*]}"

# Two users: one in plugdev, whom the rule gives the adapter, and one without.
echo "tech:x:4101:4101:Technician:/tmp:/bin/sh" >> /etc/passwd
echo "visitor:x:4102:4102:Visitor:/tmp:/bin/sh" >> /etc/passwd
echo "tech:x:4101:" >> /etc/group
echo "visitor:x:4102:" >> /etc/group
sed -i -e '/^plugdev:/ { s/:$/:tech/; t; s/$/,tech/ }' /etc/group
grep '^plugdev:' /etc/group

echo "guest: ready after $(cut -d' ' -f1 /proc/uptime)s"
status=0
for run in tech:AdapterInUse visitor:AdapterLocked; do
  user="${run%%:*}"
  echo "guest: the checks as $user"
  timeout --kill-after=5 170 "$checks" --user "$user" --gadget "$g/UDC" --udc "${udcs[0]}" \
    --gadget2 "$g2/UDC" --udc2 "${udcs[1]}" --hidg2 /dev/hidg1 "${args[@]:2}" --gtest_filter="${run#*:}.*" \
    > "$out/checks-$user.log" 2>&1
  rc=$?
  echo "guest: as $user: status $rc after $(cut -d' ' -f1 /proc/uptime)s"
  [ "$rc" -eq 77 ] && { grep -m1 SKIP "$out/checks-$user.log" > "$out/skip-reason"; finish 77; }
  [ "$rc" -eq 0 ] || status=1
done
finish "$status"
