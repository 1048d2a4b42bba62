# Sourced by the scripts that cross-compile a test program and run it under
# wine in a private network namespace.
#   wine_test_begin TAG   skips (exit 77) without MinGW, wine or root; sets
#                         $cxx, $work and the wine environment; cleans up at exit
#   wine_fresh_server     ends any server of the prefix before the namespace's starts

wine_test_skip() {
    echo "skipped: $*" >&2
    exit 77
}

wine_test_begin() {
    cxx=x86_64-w64-mingw32-g++-posix
    command -v "$cxx" >/dev/null || wine_test_skip "$cxx is missing (g++-mingw-w64-x86-64-posix)"
    command -v wine >/dev/null && command -v wineserver >/dev/null || wine_test_skip "wine is missing"
    [[ $(id -u) -eq 0 ]] || wine_test_skip "a private network namespace needs root"
    unshare -n true 2>/dev/null || wine_test_skip "unshare -n is not permitted here"

    work=$(mktemp -d "/tmp/kovil-$1.XXXXXX")
    # KOVIL_WINE_PREFIX keeps a prefix between runs (making one takes a while);
    # by default a new one is made and deleted again.
    export WINEPREFIX=${KOVIL_WINE_PREFIX:-$work/prefix}
    export WINEDEBUG=-all
    # No Mono or Gecko installer on a new prefix, and no display.
    export WINEDLLOVERRIDES="mscoree,mshtml="
    unset DISPLAY WAYLAND_DISPLAY
    trap 'wineserver -k 2>/dev/null; rm -rf "$work"' EXIT

    if [[ -n ${KOVIL_WINE_PREFIX:-} ]]; then
        exec 9>"$KOVIL_WINE_PREFIX.lock"
        flock -w 600 9 || { echo "$KOVIL_WINE_PREFIX is in use" >&2; exit 1; }
    fi
}

# Wine makes its sockets in the wineserver and reports the cards of the
# namespace where it started: one of this prefix still running outside
# would send on the machine's own network.
wine_fresh_server() {
    wineserver -k 2>/dev/null
    wineserver -w
}
