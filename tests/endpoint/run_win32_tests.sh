#!/usr/bin/env bash
# Cross-compiles the Winsock endpoint with its test program and runs that
# under wine, in a network namespace of its own that has only loopback.
# Exits 77 when MinGW, wine or the right to make a namespace is missing.
# KOVIL_WINEPREFIX names a wine prefix to keep between runs (making one
# takes a while); by default a new one is made and deleted again.
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
discovery=$root/discovery
cxx=x86_64-w64-mingw32-g++-posix

skip() {
    echo "skipped: $*" >&2
    exit 77
}
command -v "$cxx" >/dev/null || skip "$cxx is missing (g++-mingw-w64-x86-64-posix)"
command -v wine >/dev/null && command -v wineserver >/dev/null || skip "wine is missing"
[[ $(id -u) -eq 0 ]] || skip "a private network namespace needs root"
unshare -n true 2>/dev/null || skip "unshare -n is not permitted here"

work=$(mktemp -d /tmp/kovil-win32-test.XXXXXX)
export WINEPREFIX=${KOVIL_WINEPREFIX:-$work/prefix}
export WINEDEBUG=-all
# No Mono or Gecko installer on a new prefix, and no display.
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

"$cxx" -std=c++17 -static -O1 -Wall -Wextra -Wpedantic -Werror -I"$root" \
    "$discovery/udp_endpoint_win32.cpp" "$discovery/receive_trace.cpp" "$here/win32_endpoint_test.cpp" \
    -o "$work/endpoint_test.exe" -lws2_32 || exit 1

# Wine makes its sockets in the wineserver: one of this prefix still
# running outside the namespace would send on the machine's own network.
wineserver -k 2>/dev/null
wineserver -w

cd "$work" || exit 1
timeout 240 sh "$here/../lab/in_private_net.sh" sh -c '
    wine "$0"
    status=$?
    wineserver -k 2>/dev/null
    exit $status' "$work/endpoint_test.exe"
status=$?
echo "wine run ended with $status after ${SECONDS} s" >&2
exit $status
