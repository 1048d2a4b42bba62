#!/usr/bin/env bash
# Makes the wine prefix the Windows tests share, once, and keeps it:
#   scripts/wine-prefix.sh PREFIX
# It is made in a namespace with loopback only, and without the Mono and
# Gecko installers, which would ask to download. Needs root for the
# namespace (exit 77 without it).
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
prefix=${1:?usage: $0 PREFIX}

[[ -f $prefix/system.reg ]] && exit 0
if [[ $(id -u) -ne 0 ]]; then
    echo "skipped: a private network namespace needs root" >&2
    exit 77
fi
echo "== wine prefix: $prefix (made once)"
mkdir -p "$(dirname "$prefix")"
fresh=$prefix.new.$$
rm -rf "$fresh"
start=$SECONDS
if ! (flock -w 600 9 || exit 1
      [[ -f $prefix/system.reg ]] && exit 0
      WINEPREFIX=$fresh WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" \
          sh "$root/tests/lab/in_private_net.sh" sh -c 'wineboot -i && wineserver -w' \
          </dev/null >/dev/null 2>&1 && [[ -f $fresh/system.reg ]] &&
          mv "$fresh" "$prefix") 9>"$prefix.lock"; then
    rm -rf "$fresh"
    echo "could not make the wine prefix" >&2
    exit 1
fi
echo "made in $((SECONDS - start)) s"
