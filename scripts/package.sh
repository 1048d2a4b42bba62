#!/usr/bin/env bash
# Makes the packages users install:
#   scripts/package.sh [deb] [windows]      (no argument: deb)
#   deb      out/kovil-discovery_VERSION_ARCH.deb, with CPack, from a build
#            configured with -DCMAKE_INSTALL_PREFIX=/usr and Debian's
#            hardening flags
#   windows  out/kovil-discovery-VERSION-setup.exe (NSIS) and
#            out/kovil-discovery-VERSION-windows-x64.zip, with CPack, from
#            the Windows build (scripts/windows-build.sh, which this runs
#            first)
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
    echo "== Windows packages of $(cached_version "$win_build")"
    # cmake/packaging_windows.cmake says what goes in and how each is named.
    local stage=$win_build/package-stage file
    rm -rf "$stage"
    (cd "$win_build" && cpack -G "NSIS;ZIP" -B "$stage" >/dev/null)
    for file in "$stage"/*-setup.exe "$stage"/*-windows-x64.zip; do
        [[ -f $file ]] || { echo "cpack made no $(basename "$file")" >&2; return 1; }
        mv -f "$file" "$out/"
        echo "$out/$(basename "$file"): $(stat -c %s "$out/$(basename "$file")") bytes"
    done
}

for target in "${targets[@]}"; do
    "package_$target"
done
