#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The wake alarm's helper wakes a PC suspended to RAM, in a virtual machine: QEMU booting Debian's
# own kernel with a busybox initramfs. In the guest an unprivileged user runs the helper, once
# without the capability (it must refuse and say so) and once with cap_wake_alarm set on the file
# as the package sets it; armed 20 s ahead, the guest suspends and must resume by itself within
# 3 s of that moment. Usage: wake-vm.sh HELPER UNPACKED_KERNEL_PACKAGE
set -euo pipefail
helper=$1 kernel_package=$2
skip() {
    echo "skipped: $*" >&2
    exit 77
}
fail() {
    echo "FAIL: $*" >&2
    exit 1
}

qemu=$(command -v qemu-system-x86_64) || skip "qemu-system-x86_64 is missing: scripts/setup installs it"
vmlinuz=$(find "$kernel_package/boot" -name 'vmlinuz-*' 2>/dev/null | sort -V | tail -n1)
[ -n "$vmlinuz" ] || skip "no kernel in $kernel_package: scripts/setup unpacks it"
for tool in busybox cpio setcap setpriv; do
    command -v "$tool" >/dev/null || fail "$tool is missing: scripts/setup installs it"
done

scratch=$(mktemp -d)
qemu_pid=
trap '[ -n "$qemu_pid" ] && kill "$qemu_pid" 2>/dev/null; rm -rf "$scratch"' EXIT

# The guest: busybox, the helper, setcap and util-linux's setpriv (busybox's cannot change the
# user) with the libraries they load, and the script below.
root=$scratch/root
mkdir -p "$root"/{bin,tools,proc,sys,dev,t}
cp "$(command -v busybox)" "$root/bin/busybox"
cp "$helper" "$root/ringlo-wake"
cp "$(command -v setcap)" "$(command -v setpriv)" "$root/tools/"
for binary in "$helper" "$root"/tools/*; do
    for library in $(ldd "$binary" | grep -o '/[^ ]*'); do
        cp --parents -L "$library" "$root"
    done
done
cat >"$root/init" <<'EOF'
#!/bin/busybox sh
/bin/busybox --install -s /bin 2>/dev/null
export PATH=/bin
mount -t proc proc /proc
mount -t sysfs sysfs /sys
mount -t devtmpfs dev /dev
# tmpfs keeps the file capability; the helper runs from there as user 1000.
mount -t tmpfs tmp /t
chmod 755 /t
cp /ringlo-wake /t/without
cp /ringlo-wake /t/with
/tools/setcap cap_wake_alarm+ep /t/with
user() { /tools/setpriv --reuid=1000 --regid=1000 --clear-groups "$@"; }

sleep 1 | user /t/without 2>/t/refusal
echo "guest: without the capability: status $? says: $(cat /t/refusal)"

mkfifo /t/in
user /t/with </t/in >/t/out 2>&1 &
exec 3>/t/in
at=$(($(date +%s) + 20))
echo "$at" >&3
sleep 1
echo "guest: armed for $at, suspending"
echo mem >/sys/power/state
slept=$?
echo "guest: resumed at $(date +%s) ($slept)"
sleep 1
echo "guest: the helper says: $(cat /t/out)"
exec 3>&-
poweroff -f
EOF
chmod +x "$root/init"
(cd "$root" && find . | cpio -o -H newc --quiet | gzip -1) >"$scratch/initrd.gz"

# Each line of the guest's console gets the host's time in ms, which the guest's clock follows
# (to the second) through the emulated real-time clock.
started=$(date +%s)
timeout 55 "$qemu" -machine pc -m 256 -nographic -no-reboot -kernel "$vmlinuz" \
    -initrd "$scratch/initrd.gz" -append "console=ttyS0 panic=-1 quiet" \
    -global PIIX4_PM.disable_s3=0 -rtc base=utc,clock=host </dev/null >"$scratch/console" 2>&1 &
qemu_pid=$!
while IFS= read -r line; do
    line=${line%$'\r'}
    echo "$(date +%s%3N) $line"
done < <(tail -n +1 -f --pid="$qemu_pid" "$scratch/console") >"$scratch/log"
status=0
wait "$qemu_pid" || status=$?
qemu_pid=
grep 'guest:' "$scratch/log" || true
if ! grep -q 'guest:' "$scratch/log"; then
    [ "$status" -ne 124 ] && [ $(($(date +%s) - started)) -lt 10 ] &&
        skip "QEMU could not start: $(head -c 400 "$scratch/console")"
    tail -n 30 "$scratch/console" >&2
    fail "the guest printed nothing (QEMU status $status)"
fi

grep -q 'guest: without the capability: status 77 says: ringlo: a suspended PC will not be woken.*setcap cap_wake_alarm+ep' \
    "$scratch/log" || fail "without the capability the helper did not refuse and say so"
at=$(sed -n 's/.*guest: armed for \([0-9]*\),.*/\1/p' "$scratch/log")
resumed_ms=$(sed -n 's/^\([0-9]*\) guest: resumed at.*(0)$/\1/p' "$scratch/log")
[ -n "$at" ] || fail "the guest did not arm the helper"
[ -n "$resumed_ms" ] || fail "the guest did not suspend and resume (QEMU status $status)"
late_ms=$((resumed_ms - at * 1000))
echo "resumed $late_ms ms after the moment"
[ "$late_ms" -ge -1000 ] && [ "$late_ms" -le 3000 ] || fail "not resumed within 3 s of the moment"
grep -q 'guest: the helper says: fired$' "$scratch/log" || fail "the helper did not report its moment"
echo "refused without the capability; with it, woke the suspended guest $late_ms ms after its moment"
