#!/usr/bin/env bash
# The Windows tree's emulator of win32_shared_subnet_test: runs PROGRAM.exe
# under wine in a namespace "tool" with two cards on one subnet, each on a
# wire of its own with one simulated camera:
#   eth0 10.220.0.1/22  bridge a  camera 10.220.0.10
#   eth1 10.220.0.2/22  bridge b  camera 10.220.0.11
# with the reverse-path filter off, so answers come in on either card, and
# a wineserver started in there and ended there. WINEPREFIX or
# KOVIL_WINE_PREFIX names a prefix to use; by default a new one is made
# and deleted. Exits 77 without wine or root.
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
exe=${1:?usage: run_win32_shared_subnet_test.sh PROGRAM.exe}
source "$here/../lab/lab.sh"
lab_require_root "private network namespaces"
command -v wine >/dev/null && command -v wineserver >/dev/null ||
    { echo "skipped: wine is missing" >&2; exit 77; }
lab_init || exit
prefix=${KOVIL_WINE_PREFIX:-${WINEPREFIX:-}}
if [[ -n $prefix ]]; then
    exec 9>"$prefix.lock"
    flock -w 600 9 || { echo "$prefix is in use" >&2; exit 1; }
fi
export WINEPREFIX=${prefix:-$LAB_DIR/prefix} WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
unset DISPLAY WAYLAND_DISPLAY

lab_ns_new tool || { echo "skipped: no network namespace can be made here" >&2; exit 77; }
ip netns exec "$(lab_ns tool)" sysctl -q -w net.ipv4.conf.all.rp_filter=0 \
    net.ipv4.conf.default.rp_filter=0 || exit
n=0
for wire in a b; do
    lab_bridge $wire || exit
    lab_host cam$wire 10.220.0.$((10 + n))/22 $wire || exit
    lab_card tool $wire eth$n 10.220.0.$((1 + n))/22 brd + || exit
    lab_ns_bg cam$wire "$LAB_DIR/cam$wire.out" "$here/../../tools/kovil-camera-sim" \
        --camera "ip=10.220.0.$((10 + n)),serial=KV-$wire" >/dev/null || exit
    n=$((n + 1))
done
for wire in a b; do
    lab_wait_for 20 grep -q '^ready' "$LAB_DIR/cam$wire.out" ||
        { echo "camera $wire did not start" >&2; cat "$LAB_DIR/cam$wire.out" >&2; exit 1; }
done

# Wine makes the program's sockets in its server: the one of this prefix
# runs inside the namespace, started there first.
wineserver -k 2>/dev/null
wineserver -w
lab_on_exit lab_ns_exec tool wineserver -k
timeout 240 ip netns exec "$(lab_ns tool)" wine "$exe"
