#!/usr/bin/env bash
# Makes the packages users install:
#   scripts/package.sh [deb] [windows]      (no argument: deb)
#   deb      out/kovil-discovery_VERSION_ARCH.deb, with CPack, from a build
#            configured with -DCMAKE_INSTALL_PREFIX=/usr and Debian's
#            hardening flags
#   windows  out/kovil-discovery-VERSION-setup.exe (NSIS) and
#            out/kovil-discovery-VERSION-windows-x64.zip, from the Windows
#            build (scripts/windows-build.sh, which this runs first)
#
#   KOVIL_PACKAGE_DIR        where the packages go (default out)
#   KOVIL_PACKAGE_BUILD_DIR  build tree of the Debian package (default build-package)
#   KOVIL_WINDOWS_BUILD_DIR  build tree of the Windows programs (default build-windows)
#   SOURCE_DATE_EPOCH        time stamps in the packages (default: the last
#                            commit's), so the same tree gives the same .deb
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
out=${KOVIL_PACKAGE_DIR:-$root/out}
deb_build=$(realpath -m "${KOVIL_PACKAGE_BUILD_DIR:-$root/build-package}")
win_build=${KOVIL_WINDOWS_BUILD_DIR:-$root/build-windows}
triplet=x86_64-w64-mingw32

targets=("$@")
[[ ${#targets[@]} -gt 0 ]] || targets=(deb)
for target in "${targets[@]}"; do
    case $target in
        deb | windows) ;;
        *) echo "usage: $0 [deb] [windows]" >&2; exit 2 ;;
    esac
done

if [[ -z ${SOURCE_DATE_EPOCH:-} ]] && git -C "$root" rev-parse --git-dir >/dev/null 2>&1; then
    SOURCE_DATE_EPOCH=$(git -C "$root" log -1 --format=%ct)
fi
[[ -n ${SOURCE_DATE_EPOCH:-} ]] && export SOURCE_DATE_EPOCH
mkdir -p "$out"

# The project's version as CMake has it in a configured tree.
cached_version() {
    sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$1/CMakeCache.txt"
}

package_deb() {
    "$root/scripts/install-deps.sh"
    # dpkg-shlibdeps (dpkg-dev) and file compute the dependencies.
    "$root/scripts/install-deps.sh" --packages dpkg-dev file
    # dpkg-buildflags maps the source path to ".": it runs from the root.
    # The build tree's path is mapped too (the later map wins), so that the
    # build ID does not depend on where the tree is.
    cd "$root"
    local cxxflags ldflags
    export DEB_BUILD_MAINT_OPTIONS=hardening=+all
    cxxflags="$(dpkg-buildflags --get CXXFLAGS) $(dpkg-buildflags --get CPPFLAGS)"
    cxxflags+=" -ffile-prefix-map=$deb_build=build"
    ldflags=$(dpkg-buildflags --get LDFLAGS)
    echo "== Debian package: build in $deb_build"
    cmake -S "$root" -B "$deb_build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DCMAKE_INSTALL_PREFIX=/usr -DKOVIL_BUILD_TESTS=OFF \
        -DCMAKE_CXX_FLAGS="$cxxflags" -DCMAKE_EXE_LINKER_FLAGS="$ldflags" >/dev/null
    cmake --build "$deb_build"
    rm -f "$deb_build"/*.deb
    (cd "$deb_build" && cpack -G DEB >/dev/null)
    local deb
    deb=$(find "$deb_build" -maxdepth 1 -name '*.deb')
    [[ $(wc -l <<<"$deb") -eq 1 && -n $deb ]] || { echo "cpack made no single .deb" >&2; return 1; }
    mv -f "$deb" "$out/"
    deb=$out/$(basename "$deb")
    echo "$deb: $(stat -c %s "$deb") bytes"
    echo "programs: $(dpkg-deb -c "$deb" | awk '$6 ~ /^\.\/usr\/bin\/./ { sub("./usr/bin/", "", $6); print $6 }' | sort | paste -sd' ')"
}

package_windows() {
    "$root/scripts/install-deps.sh" --packages nsis zip binutils-mingw-w64-x86-64
    KOVIL_WINDOWS_BUILD_DIR=$win_build "$root/scripts/windows-build.sh"
    local version stage name
    version=$(cached_version "$win_build")
    stage=$win_build/package-stage
    name=kovil-discovery-$version
    rm -rf "$stage"
    echo "== Windows packages of $version"
    cmake --install "$win_build" --prefix "$stage/root" >/dev/null
    mkdir -p "$stage/$name"
    local exe
    for exe in kovil-discovery kovil-find; do
        [[ -f $stage/root/bin/$exe.exe ]] || { echo "the build installs no $exe.exe" >&2; return 1; }
        $triplet-strip -o "$stage/$name/$exe.exe" "$stage/root/bin/$exe.exe"
    done
    sed 's/$/\r/' "$root/LICENSE" >"$stage/$name/LICENSE.txt"

    local setup=$out/$name-setup.exe
    makensis -V2 -DVERSION="$version" -DSTAGE="$stage/$name" -DOUTFILE="$setup" \
        -DICON="$root/app/resources/app_icon.ico" \
        "$root/packaging/windows/kovil-discovery.nsi"
    echo "$setup: $(stat -c %s "$setup") bytes"

    # Same names, times and order on every run.
    local zip=$out/$name-windows-x64.zip
    rm -f "$zip"
    [[ -n ${SOURCE_DATE_EPOCH:-} ]] && touch -d "@$SOURCE_DATE_EPOCH" "$stage/$name" "$stage/$name"/*
    (cd "$stage" && find "$name" -type f | LC_ALL=C sort | zip -q -X -D "$zip" -@)
    echo "$zip: $(stat -c %s "$zip") bytes"
}

for target in "${targets[@]}"; do
    "package_$target"
done
