#!/usr/bin/env bash
# Cross-builds the Windows program on Debian with mingw-w64:
#   scripts/windows-build.sh
# gives build-windows/kovil-discovery.exe and the console program
# build-windows/kovil-find.exe, each one statically linked file that needs
# only system DLLs, and the test programs that ctest --preset windows runs
# under wine. wxMSW 3.2 (static) and cJSON are built once from
# Debian's own sources and kept in a cache; later runs only build the programs.
#
#   KOVIL_WX_CACHE       the cache (default ~/.cache/kovil-discovery/wxmsw-3.2.2)
#   KOVIL_WINDOWS_BUILD_DIR  build tree (default build-windows)
# Extra arguments go to CMake. Needs root (or sudo) only to install packages;
# the machine's apt configuration is left as it is.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cache=${KOVIL_WX_CACHE:-$HOME/.cache/kovil-discovery/wxmsw-3.2.2}
build=${KOVIL_WINDOWS_BUILD_DIR:-$root/build-windows}
prefix=$cache/prefix
triplet=x86_64-w64-mingw32
jobs=$(nproc)
export DEBIAN_FRONTEND=noninteractive

sudo=()
[[ $(id -u) -eq 0 ]] || sudo=(sudo)

# wine is for scripts/windows-test.sh; dpkg-dev gives `apt-get source`.
"$root/scripts/install-deps.sh" --packages g++-mingw-w64-x86-64-posix \
    gcc-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64 dpkg-dev make cmake ninja-build \
    pkg-config xz-utils wine wine64

# Configure options of the smallest wxMSW the program needs: base, core and
# the web view (IE back end: mingw has no WebView2 SDK for the Edge one). The
# "+dfsg" source has no bundled zlib, png, jpeg, tiff or expat.
wx_options=(--host=$triplet --with-msw --disable-shared
    --enable-webview --enable-webviewie --disable-webviewedge
    --disable-svg --without-libpng --without-libjpeg --without-libtiff --without-expat
    --without-zlib --without-liblzma --without-libcurl --with-regex=builtin --without-opengl
    --disable-xrc --disable-html --disable-htmlhelp --disable-aui --disable-propgrid
    --disable-ribbon --disable-richtext --disable-stc --disable-mediactrl --disable-sockets
    --disable-ipc --disable-protocols --disable-url --disable-fs_inet --disable-webrequest
    --disable-debugreport --disable-dialupman)
recipe="wxwidgets3.2 cjson ${wx_options[*]}"

# Prints the machine's own deb entries as deb-src lines, from one-line
# lists and from deb822 .sources files.
deb_src_lines() {
    local f
    for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
        [[ -r $f ]] || continue
        sed -nE 's/^[[:space:]]*deb[[:space:]]+/deb-src /p' "$f"
    done
    for f in /etc/apt/sources.list.d/*.sources; do
        [[ -r $f ]] || continue
        awk 'BEGIN { RS = ""; FS = "\n" }
        {
            delete v
            for (i = 1; i <= NF; i++) {
                if ($i ~ /^[[:space:]]*#/ || $i !~ /:/) continue
                key = tolower(substr($i, 1, index($i, ":") - 1))
                v[key] = substr($i, index($i, ":") + 1)
                gsub(/^[[:space:]]+|[[:space:]]+$/, "", v[key])
            }
            if (v["types"] !~ /(^|[[:space:]])deb([[:space:]]|$)/ || tolower(v["enabled"]) == "no")
                next
            opt = v["signed-by"] ~ /^\// ? "[signed-by=" v["signed-by"] "] " : ""
            nu = split(v["uris"], uris, /[[:space:]]+/)
            ns = split(v["suites"], suites, /[[:space:]]+/)
            for (u = 1; u <= nu; u++)
                for (s = 1; s <= ns; s++)
                    print "deb-src " opt uris[u] " " suites[s] " " v["components"]
        }' "$f"
    done
}

# Fetches and unpacks a Debian source package into the current directory
# through private lists.
fetch_source() {
    local apt=(apt-get -q -o Dir::Etc::SourceList="$work/apt/sources.list"
               -o Dir::Etc::SourceParts=- -o Dir::State::Lists="$work/apt/lists"
               -o Dir::Cache="$work/apt/cache")
    # Downloads otherwise run as _apt, which may not enter this directory.
    [[ $(id -u) -eq 0 ]] && apt+=(-o APT::Sandbox::User=root)
    if [[ ! -s $work/apt/sources.list ]]; then
        mkdir -p "$work/apt/lists/partial" "$work/apt/cache/archives/partial"
        deb_src_lines >"$work/apt/sources.list"
        [[ -s $work/apt/sources.list ]] || { echo "no deb lines in /etc/apt" >&2; return 1; }
        "${apt[@]}" update >/dev/null
    fi
    "${apt[@]}" source "$1" >/dev/null
    echo "source: $(ls "$1"_*.dsc)"
}

build_libraries() {
    work=$(mktemp -d "${TMPDIR:-/tmp}/kovil-wxmsw.XXXXXX")
    trap 'rm -rf "$work"' EXIT
    rm -rf "$prefix" "$cache/stamp"
    mkdir -p "$prefix"
    cd "$work"

    echo "== cJSON for Windows"
    fetch_source cjson
    local src
    src=$(find . -maxdepth 1 -type d -name 'cjson-*' | head -n 1)
    mkdir -p "$prefix/include/cjson" "$prefix/lib/pkgconfig"
    $triplet-gcc-posix -std=c89 -O2 -c "$src/cJSON.c" -o cJSON.o
    $triplet-ar rcs "$prefix/lib/libcjson.a" cJSON.o
    cp "$src/cJSON.h" "$prefix/include/cjson/"
    local cjson_version
    cjson_version=$(sed -nE 's/^#define CJSON_VERSION_(MAJOR|MINOR|PATCH) ([0-9]+).*/\2/p' \
        "$src/cJSON.h" | paste -sd.)
    cat >"$prefix/lib/pkgconfig/libcjson.pc" <<EOF
prefix=$prefix
libdir=\${prefix}/lib
includedir=\${prefix}/include

Name: libcjson
Version: $cjson_version
Description: Ultralightweight JSON parser in ANSI C (static, for Windows)
Libs: -L\${libdir} -lcjson
Cflags: -I\${includedir} -I\${includedir}/cjson
EOF

    echo "== wxMSW: source"
    fetch_source wxwidgets3.2
    src=$(find . -maxdepth 1 -type d -name 'wxwidgets3.2-*' | head -n 1)
    mkdir msw
    cd msw
    echo "== wxMSW: configure"
    local log=$cache/wxmsw-build.log
    "$work/$src/configure" --prefix="$prefix" "${wx_options[@]}" \
        CC=$triplet-gcc-posix CXX=$triplet-g++-posix >"$log" 2>&1 \
        || { tail -n 30 "$log" >&2; return 1; }
    grep -q '^#define wxUSE_WEBVIEW 1' lib/wx/include/*/wx/setup.h \
        || { echo "wxMSW came out without wxWebView" >&2; return 1; }
    echo "== wxMSW: build with -j$jobs (log: $log)"
    local TIMEFORMAT="wxMSW built in %0R s (CPU: %0U s user, %0S s system)"
    time make -j"$jobs" >>"$log" 2>&1 || { tail -n 30 "$log" >&2; return 1; }
    make install >>"$log" 2>&1 || { tail -n 30 "$log" >&2; return 1; }
    cd /
    echo "$recipe" >"$cache/stamp"
    rm -rf "$work"
    trap - EXIT
}

mkdir -p "$cache"
# One build of the libraries at a time: another run waits for it and uses it.
exec 8>"$cache.lock"
flock -w 3600 8 || { echo "$cache is locked" >&2; exit 1; }
if [[ ! -f $cache/stamp || $(cat "$cache/stamp") != "$recipe" ]]; then
    (build_libraries)
else
    echo "== wxMSW and cJSON: cached in $cache"
fi
flock -u 8

# The windows preset of CMakePresets.json; its tests (ctest --preset
# windows) check that each program needs only the DLLs Windows has.
echo "== Kovil Discovery for Windows"
cmake -S "$root" --preset windows -B "$build" -DKOVIL_WINDOWS_PREFIX="$prefix" "$@" >/dev/null
cmake --build "$build"
for exe in kovil-discovery kovil-find; do
    echo "$build/$exe.exe: $(stat -c %s "$build/$exe.exe") bytes"
done
