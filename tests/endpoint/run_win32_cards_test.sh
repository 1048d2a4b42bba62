#!/usr/bin/env bash
# Cross-compiles the Windows card list with its test program and runs that
# under wine in the namespace of with_cards.sh, less its eth2, so with two
# cards; a third, eth4, is added and dropped while the program runs. Wine
# reports the cards of the namespace where its server started, so a new
# wineserver starts inside it and ends there. Exits 77 when MinGW, wine or
# the right to make a namespace is missing. KOVIL_WINEPREFIX as in
# run_win32_tests.sh.
#   --bench   instead: the time of one card list under wine (median of 200)
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
discovery=$root/discovery
cxx=x86_64-w64-mingw32-g++-posix
program=$here/win32_network_cards_test.cpp
[[ ${1:-} == --bench ]] && program=$root/tests/bench/win32_network_cards_bench.cpp

skip() {
    echo "skipped: $*" >&2
    exit 77
}
command -v "$cxx" >/dev/null || skip "$cxx is missing (g++-mingw-w64-x86-64-posix)"
command -v wine >/dev/null && command -v wineserver >/dev/null || skip "wine is missing"
[[ $(id -u) -eq 0 ]] || skip "a private network namespace needs root"
unshare -n true 2>/dev/null || skip "unshare -n is not permitted here"

work=$(mktemp -d /tmp/kovil-win32-cards.XXXXXX)
export WINEPREFIX=${KOVIL_WINEPREFIX:-$work/prefix}
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
unset DISPLAY WAYLAND_DISPLAY
cleanup() {
    wineserver -k 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT

if [[ -n ${KOVIL_WINEPREFIX:-} ]]; then
    exec 9>"$KOVIL_WINEPREFIX.lock"
    flock -w 600 9 || { echo "$KOVIL_WINEPREFIX is in use" >&2; exit 1; }
fi

"$cxx" -std=c++17 -static -O2 -Wall -Wextra -Wpedantic -Werror -I"$root" \
    "$discovery/ipv4_address.cpp" "$discovery/network_cards.cpp" \
    "$discovery/network_cards_win32.cpp" "$discovery/udp_endpoint_win32.cpp" \
    "$discovery/receive_trace.cpp" "$program" \
    -o "$work/cards.exe" -liphlpapi -lws2_32 || exit 1

# A server of this prefix left running outside would report the machine's
# own cards, and send on its network.
wineserver -k 2>/dev/null
wineserver -w

cd "$work" || exit 1
timeout 240 sh "$here/with_cards.sh" bash -c '
    ip link del eth2
    exe=$1 out=$2
    wine "$exe" >"$out" &
    pid=$!
    # Waits for the program to ask for a card change, up to 30 s (a new
    # prefix takes a while to make).
    asked() {
        for _ in $(seq 300); do
            # The Windows C library ends its lines with CR LF.
            tr -d "\r" <"$out" | grep -qx "$1" && return 0
            kill -0 $pid 2>/dev/null || return 1
            sleep 0.1
        done
        return 1
    }
    if asked "add eth4"; then
        ip link add eth4 type veth peer name eth5
        ip addr add 10.218.0.1/24 dev eth4
        ip link set eth5 up
        ip link set eth4 up
        asked "drop eth4" && ip link del eth4
    fi
    wait $pid
    status=$?
    wineserver -k 2>/dev/null
    exit $status' run "$work/cards.exe" "$work/cards.out"
status=$?
echo "wine run ended with $status after ${SECONDS} s" >&2
exit $status
