#!/bin/busybox sh
# The guest's init in the full-system test. It sets the machine up the way the device is (the
# SD card at /mnt/sdcard, /dev/fb, the touch calibration, the text console off the panel), starts
# the pen (guest_tool pen), then carries out the host's commands, one a line from the third
# serial port, and reports on the console in lines that begin with "@@".
/bin/busybox --install -s /bin
export PATH=/bin

mount -t proc proc /proc
mount -t sysfs sysfs /sys
mount -t devtmpfs devtmpfs /dev
mount -t tmpfs tmpfs /tmp
mkdir -p /mnt/sdcard /mnt/flash/sysfile

say() { echo "@@$*"; }
fail() {
  say "failed $*"
  poweroff -f
}

# Bounded: a device that does not come is a failure, not a hang.
await() {
  tries=0
  while [ ! -e "$1" ]; do
    tries=$((tries + 1))
    [ "$tries" -le 100 ] || fail "no $1"
    sleep 0.1
  done
}

# The modules, in order, each with its options: the host's runner writes the list.
while read -r module options; do
  insmod "/modules/$module.ko" $options || fail "insmod $module"
done </modules/load

# The kernel's text console draws on the framebuffer and blinks a cursor there; on the device
# nothing but the game draws.
for console in /sys/class/vtconsole/vtcon*; do
  grep -q "frame buffer" "$console/name" && echo 0 >"$console/bind"
done
echo 1 >/proc/sys/kernel/printk

await /dev/fb0
await /dev/fb1
ln -s /dev/fb0 /dev/fb
await /dev/mmcblk0
mount -t vfat /dev/mmcblk0 /mnt/sdcard || fail "mount the SD card"
# The readings 465, 15, 257, 15 at the calibration points make every raw reading the panel pixel
# itself on the 480 x 272 panel.
printf '\321\001\000\000\017\000\000\000\001\001\000\000\017\000\000\000' >/mnt/flash/sysfile/cal

guest_tool pen /dev/ttyAMA1 &
await /dev/input/event0
# Held open from here on: what reaches a serial port that nobody holds open is dropped.
exec 3</dev/ttyAMA2
stty -F /dev/ttyAMA2 raw -echo
say "ready"

run_unit_tests() {
  for test in /unit/*_test; do
    INAROW_KERNEL_WATCHDOG=1 "$test" --gtest_brief=1 >/tmp/unit.log 2>&1
    status=$?
    sed 's/^/  /' /tmp/unit.log
    say "unit $(basename "$test") $status"
  done
  dmesg | grep -i "watchdog" | sed 's/^/@@kernel /'
}

while read -r command arguments <&3; do
  case "$command" in
    probe) guest_tool probe "$arguments" ;;
    panel)
      # The game's /dev/fb: fb0, the CLCD, or fb1, the framebuffer of the virtual GPU.
      ln -sf "$arguments" /dev/fb
      ;;
    ts) mkfifo /dev/ts ;;
    event) rm -f /dev/ts ;;
    property)
      set -- $arguments
      file=/mnt/sdcard/Tarnok/properties.txt
      grep -v "^$1[:=]" "$file" >/tmp/properties.txt
      echo "$1: $2" >>/tmp/properties.txt
      cp /tmp/properties.txt "$file"
      ;;
    game)
      # A black panel first, so that the host sees when the game has drawn.
      guest_tool clear /dev/fb
      sh /mnt/sdcard/Tarnok/inarow.sh $arguments &
      game=$!
      ;;
    wait)
      wait "$game"
      say "exit $?"
      say "log $(wc -l </mnt/sdcard/Tarnok/Debug.log)"
      ;;
    shown) guest_tool shown /dev/fb $arguments ;;
    record) guest_tool record /dev/input/event0 ;;
    unit) run_unit_tests ;;
    off)
      umount /mnt/sdcard
      sync
      say "off"
      poweroff -f
      ;;
    *) say "unknown $command" ;;
  esac
  say "done $command"
done
fail "command channel closed"
