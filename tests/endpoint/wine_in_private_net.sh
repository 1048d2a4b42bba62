#!/usr/bin/env bash
# The emulator of the Windows tree's endpoint tests: runs PROGRAM [ARG...]
# under wine in a network namespace of its own that has only loopback
# (in_private_net.sh), with a wineserver started in there and ended there:
# wine makes its sockets in the server and reports the cards of the
# namespace where it started, and one still running outside would send on
# the machine's own network. WINEPREFIX or KOVIL_WINE_PREFIX, when set, is
# the prefix to use, one program at a time; without it a new one is made
# and deleted (about 10 s). Exits 77 when MinGW, wine, root or a namespace
# is missing.
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
export KOVIL_WINE_PREFIX=${KOVIL_WINE_PREFIX:-${WINEPREFIX:-}}
source "$here/../lab/wine_test.sh"
wine_test_begin endpoint
wine_fresh_server
timeout 240 sh "$here/../lab/in_private_net.sh" sh -c '
    wine "$@"
    status=$?
    wineserver -k 2>/dev/null
    exit $status' wine "$@"
