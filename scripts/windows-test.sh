#!/usr/bin/env bash
# Runs the Windows build under wine (after scripts/windows-build.sh):
#   scripts/windows-test.sh
# every tests/windows/*_test.sh: the program in a private network namespace
# with Xvfb and openbox. Needs root for the namespaces. The Winsock
# endpoint's own wine test is a ctest test (label wine), which CI runs with
# the others.
#
#   KOVIL_WINDOWS_BUILD_DIR  build tree (default build-windows)
#   KOVIL_WINE_PREFIX        wine prefix, made once and kept
#                            (default ~/.cache/kovil-discovery/wine-prefix)
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${KOVIL_WINDOWS_BUILD_DIR:-$root/build-windows}
prefix=${KOVIL_WINE_PREFIX:-$HOME/.cache/kovil-discovery/wine-prefix}
exe=$build/kovil-discovery.exe
export DEBIAN_FRONTEND=noninteractive

if [[ ! -f $exe ]]; then
    echo "No $exe: run scripts/windows-build.sh first." >&2
    exit 1
fi
if [[ $(id -u) -ne 0 ]]; then
    echo "The tests make private network namespaces and need root." >&2
    exit 77
fi

"$root/scripts/install-deps.sh" --packages wine wine64 g++-mingw-w64-x86-64-posix xvfb xauth \
    xdotool x11-utils x11-apps imagemagick openbox wmctrl python3 python3-xlib iproute2 \
    util-linux || exit 1

# The prefix is made in a namespace with loopback only, and without the Mono
# and Gecko installers, which would ask to download.
if [[ ! -f $prefix/system.reg ]]; then
    echo "== wine prefix: $prefix (made once)"
    mkdir -p "$(dirname "$prefix")"
    fresh=$prefix.new.$$
    rm -rf "$fresh"
    start=$SECONDS
    if ! (flock -w 600 9 || exit 1
          WINEPREFIX=$fresh WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" \
              sh "$root/tests/lab/in_private_net.sh" sh -c 'wineboot -i && wineserver -w' \
              </dev/null >/dev/null 2>&1 && [[ -f $fresh/system.reg ]] &&
              mv "$fresh" "$prefix") 9>"$prefix.lock"; then
        rm -rf "$fresh"
        echo "could not make the wine prefix" >&2
        exit 1
    fi
    echo "made in $((SECONDS - start)) s"
fi

probe=$build/tests/windows/winprobe.exe
probe_src=$root/tests/windows/winprobe.cpp
if [[ ! -f $probe || $probe_src -nt $probe ]]; then
    mkdir -p "$(dirname "$probe")"
    x86_64-w64-mingw32-g++-posix -std=c++17 -O2 -Wall -Wextra -Wpedantic -Werror -municode \
        -static -o "$probe" "$probe_src" || exit 1
fi

source "$root/tests/lab/tally.sh"

export KOVIL_EXE=$exe KOVIL_WINPROBE=$probe KOVIL_SIM=$root/tools/kovil-camera-sim
export KOVIL_LAB=$root/tests/lab KOVIL_ARTIFACTS=$build/artifacts
for script in "$root"/tests/windows/*_test.sh; do
    name=$(basename "$script" .sh)
    echo "== $name"
    # One run at a time per prefix: they would share its server.
    WINEPREFIX=$prefix tally_run "$name" flock -w 600 "$prefix.lock" timeout 600 bash "$script"
done
tally_summary
