#!/usr/bin/env bash
# Runs the Windows card list's test program under wine in the namespace of
# with_cards.sh, less its eth2, so with two cards; a third, eth4, is added
# and dropped when the program asks for it on its standard output. Wine
# reports the cards of the namespace where its server started, so a new
# wineserver starts inside it and ends there. Exits 77 when MinGW, wine or
# the right to make a namespace is missing.
#   run_win32_cards_test.sh PROGRAM.exe   the Windows tree's emulator of it
#   run_win32_cards_test.sh --bench       instead: the time of one card list
#                                         under wine (median of 200)
# WINEPREFIX or KOVIL_WINE_PREFIX names a wine prefix to keep between runs;
# by default a new one is made and deleted.
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
net=$root/net
export KOVIL_WINE_PREFIX=${KOVIL_WINE_PREFIX:-${WINEPREFIX:-}}
source "$root/tests/lab/wine_test.sh"
wine_test_begin win32-cards

if [[ ${1:-} == --bench ]]; then
    exe=$work/cards.exe
    "$cxx" -std=c++17 -static -O2 -Wall -Wextra -Wpedantic -Werror -I"$root" \
        "$net/ipv4_address.cpp" "$net/network_cards.cpp" "$net/network_cards_win32.cpp" \
        "$root/tests/bench/win32_network_cards_bench.cpp" -o "$exe" -liphlpapi -lws2_32 || exit 1
else
    exe=${1:?usage: run_win32_cards_test.sh PROGRAM.exe | --bench}
fi

wine_fresh_server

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
    tr -d "\r" <"$out"
    exit $status' run "$exe" "$work/cards.out"
status=$?
echo "wine run ended with $status after ${SECONDS} s" >&2
exit $status
