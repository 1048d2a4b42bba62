#!/usr/bin/env bash
# Runs a Windows test program under wine for ctest: the windows tree's
# CMAKE_CROSSCOMPILING_EMULATOR.
#   scripts/wine-run.sh PROGRAM.exe [ARGUMENT...]
# The program runs in a network namespace of its own that has only loopback
# (tests/lab/in_private_net.sh), with a wineserver started in there and
# ended there: wine makes its sockets in the server and reports the cards of
# the namespace where it started, and one still running outside would send
# on the machine's own network. WINEPREFIX or KOVIL_WINE_PREFIX, when set,
# is the prefix to use, one program at a time; without it a new one is made
# and deleted (about 10 s). Exits 77 when MinGW, wine, root or a namespace
# is missing.
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
export KOVIL_WINE_PREFIX=${KOVIL_WINE_PREFIX:-${WINEPREFIX:-}}
source "$root/tests/lab/wine_test.sh"
wine_test_begin wine-run
wine_fresh_server
timeout 240 sh "$root/tests/lab/in_private_net.sh" sh -c '
    wine "$@"
    status=$?
    wineserver -k 2>/dev/null
    exit $status' wine "$@"
