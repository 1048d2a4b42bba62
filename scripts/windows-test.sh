#!/usr/bin/env bash
# Runs the Windows build under wine (after scripts/windows-build.sh):
#   scripts/windows-test.sh [CTEST ARGUMENTS...]
# the tests of the Windows tree, label wine: each program in a private
# network namespace, the window with Xvfb and openbox, all in one wine prefix
# made once and kept (KOVIL_WINE_PREFIX, a CMake setting of that tree;
# default ~/.cache/kovil-discovery/wine-prefix). Needs root for the
# namespaces. The same as `ctest --preset windows -L wine` in the default
# tree.
#
#   KOVIL_WINDOWS_BUILD_DIR  build tree (default build-windows)
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${KOVIL_WINDOWS_BUILD_DIR:-$root/build-windows}

if [[ ! -f $build/CTestTestfile.cmake ]]; then
    echo "No tests in $build: run scripts/windows-build.sh first." >&2
    exit 1
fi
"$root/scripts/install-deps.sh" --packages wine wine64 g++-mingw-w64-x86-64-posix xvfb xauth \
    xdotool x11-utils x11-apps imagemagick openbox wmctrl python3 python3-xlib iproute2 \
    util-linux || exit 1
exec ctest --test-dir "$build" --output-on-failure --no-tests=error -L wine "$@"
