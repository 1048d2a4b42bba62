#!/usr/bin/env bash
# The emulator of the Windows tree's endpoint tests: runs PROGRAM [ARG...]
# under wine in a network namespace of its own that has only loopback
# (in_private_net.sh), with a wineserver started in there and ended there:
# wine makes its sockets in the server and reports the cards of the
# namespace where it started, and one still running outside would send on
# the machine's own network. WINEPREFIX, when set, is the prefix to use,
# one program at a time; without it a new one is made and deleted (about
# 10 s). Exits 77 when wine, root or a namespace is missing.
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
command -v wine >/dev/null && command -v wineserver >/dev/null ||
    { echo "skipped: wine is missing" >&2; exit 77; }
if [[ -z ${WINEPREFIX:-} ]]; then
    work=$(mktemp -d "${TMPDIR:-/tmp}/kovil-wine.XXXXXX") || exit 1
    trap 'wineserver -k 2>/dev/null; rm -rf "$work"' EXIT
    export WINEPREFIX=$work/prefix
fi
export WINEDEBUG=-all
# No Mono or Gecko installer on a new prefix, and no display.
export WINEDLLOVERRIDES="mscoree,mshtml="
unset DISPLAY WAYLAND_DISPLAY

exec 9>"$WINEPREFIX.lock"
flock -w 600 9 || { echo "$WINEPREFIX is in use" >&2; exit 1; }
wineserver -k 2>/dev/null
wineserver -w
timeout 240 sh "$here/../lab/in_private_net.sh" sh -c '
    wine "$@"
    status=$?
    wineserver -k 2>/dev/null
    exit $status' wine "$@"
