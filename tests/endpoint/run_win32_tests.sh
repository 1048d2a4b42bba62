#!/usr/bin/env bash
# Cross-compiles the Winsock endpoint with its test program and runs that
# under wine, in a network namespace of its own that has only loopback.
# Exits 77 when MinGW, wine or the right to make a namespace is missing.
# KOVIL_WINEPREFIX names a wine prefix to keep between runs (making one
# takes a while); by default a new one is made and deleted again.
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
net=$root/net
source "$root/tests/lab/wine_test.sh"
wine_test_begin win32-test

"$cxx" -std=c++17 -static -O1 -Wall -Wextra -Wpedantic -Werror -I"$root" \
    "$net/udp_endpoint_win32.cpp" "$net/receive_trace.cpp" "$net/send_error_win32.cpp" \
    "$here/win32_endpoint_test.cpp" \
    -o "$work/endpoint_test.exe" -lws2_32 || exit 1

wine_fresh_server

cd "$work" || exit 1
timeout 240 sh "$here/../lab/in_private_net.sh" sh -c '
    wine "$0"
    status=$?
    wineserver -k 2>/dev/null
    exit $status' "$work/endpoint_test.exe"
status=$?
echo "wine run ended with $status after ${SECONDS} s" >&2
exit $status
