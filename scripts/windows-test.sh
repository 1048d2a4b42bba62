#!/usr/bin/env bash
# Runs the Windows build under wine (after scripts/windows-build.sh):
#   scripts/windows-test.sh
# every tests/windows/*_test.sh (the program in a private network namespace
# with Xvfb and openbox), then the Winsock endpoint's own wine test,
# tests/endpoint/run_win32_tests.sh. Needs root for the namespaces.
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
              unshare -n sh -c 'ip link set lo up; wineboot -i && wineserver -w' \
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

passed=0
failed=0
failures=()
# Runs one test script with its output shown; adds its "N passed, M failed"
# to the totals, or counts the script as one check when it prints none.
run() {
    local name=$1 log line status
    shift
    echo "== $name"
    log=$(mktemp)
    "$@" 2>&1 | tee "$log"
    status=${PIPESTATUS[0]}
    # Output from under wine ends its lines with CR LF.
    line=$(tr -d '\r' <"$log" | grep -E '^(lab: )?[0-9]+ passed, [0-9]+ failed$' | tail -n 1)
    rm -f "$log"
    if [[ $status -eq 77 ]]; then
        echo "(skipped)"
        return
    fi
    if [[ $line =~ ([0-9]+)\ passed,\ ([0-9]+)\ failed ]]; then
        passed=$((passed + BASH_REMATCH[1]))
        failed=$((failed + BASH_REMATCH[2]))
        ((status == 0 && BASH_REMATCH[2] == 0)) && return
        ((BASH_REMATCH[2] > 0)) || failed=$((failed + 1))
    elif [[ $status -eq 0 ]]; then
        passed=$((passed + 1))
        return
    else
        failed=$((failed + 1))
    fi
    failures+=("$name")
}

export KOVIL_EXE=$exe KOVIL_WINPROBE=$probe KOVIL_SIM=$root/tools/kovil-camera-sim
export KOVIL_LAB=$root/tests/lab KOVIL_ARTIFACTS=$build/artifacts
for script in "$root"/tests/windows/*_test.sh; do
    # One run at a time per prefix: they would share its server.
    WINEPREFIX=$prefix run "$(basename "$script" .sh)" \
        flock -w 600 "$prefix.lock" timeout 600 bash "$script"
done

endpoint=$root/tests/endpoint/run_win32_tests.sh
if [[ -f $endpoint ]]; then
    KOVIL_WINEPREFIX=$prefix run run_win32_tests timeout 600 bash "$endpoint"
else
    echo "== $endpoint is not there: the endpoint's wine test did not run"
fi

[[ ${#failures[@]} -eq 0 ]] || echo "Failed: ${failures[*]}"
echo "$passed passed, $failed failed"
[[ $failed -eq 0 ]]
