#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: the main build with
# warnings as errors, the unit tests again under AddressSanitizer and
# UndefinedBehaviorSanitizer, the concurrency tests under ThreadSanitizer, a
# bounded fuzzing run, the Windows resource check, the Windows build
# under wine, and the packages. Network and GUI tests
# make their own network namespaces and so need root.
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh" --test || exit 1

jobs=$(nproc)
source "$root/tests/lab/tally.sh"

run_ctest() {
    local stage=$1
    shift
    tally_run "$stage" ctest --output-on-failure --no-tests=error "$@"
}

build() {
    local stage=$1 dir=$2
    shift 2
    echo "== $stage: build"
    if ! KOVIL_BUILD_DIR="$dir" "$root/scripts/build.sh" "$@"; then
        tally_failed "$stage build"
        return 1
    fi
}

echo "== includes: no library reaches up"
tally_run includes "$root/scripts/check-includes.sh"

if build main "$root/build" -DKOVIL_BUILD_TESTS=ON -DKOVIL_WERROR=ON; then
    echo "== main: tests"
    run_ctest main --test-dir "$root/build" -j "$jobs" -LE 'serial|fuzz'
    run_ctest main-serial --test-dir "$root/build" -L serial
fi

if build sanitizers "$root/build-asan" -DKOVIL_BUILD_TESTS=ON \
        -DKOVIL_SANITIZE=address,undefined; then
    echo "== sanitizers: unit tests under ASan and UBSan"
    UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
        run_ctest asan --test-dir "$root/build-asan" -j "$jobs" -L unit
fi

if build threads "$root/build-tsan" -DKOVIL_BUILD_TESTS=ON -DKOVIL_SANITIZE=thread; then
    echo "== threads: concurrency tests under TSan"
    TSAN_OPTIONS=halt_on_error=1 run_ctest tsan --test-dir "$root/build-tsan" -L concurrency
fi

if build fuzz "$root/build-fuzz" -DKOVIL_BUILD_TESTS=ON -DCMAKE_CXX_COMPILER=clang++ -DKOVIL_FUZZ=ON \
        -DKOVIL_SANITIZE=address,undefined; then
    echo "== fuzz: bounded run"
    run_ctest fuzz --test-dir "$root/build-fuzz" -L fuzz
fi

echo "== windows resources"
res=$(mktemp --suffix=.res)
# kovil_version.h and the version block it fills come from the main build.
tally_run windres x86_64-w64-mingw32-windres -I "$root/build/version" \
    "$root/app/resources/kovil_discovery.rc" -O coff -o "$res"
rm -f "$res"

# The Windows program, cross-built and run under wine: about 12 minutes on
# two cores the first time (wxMSW is built once and cached), half a minute
# after that. KOVIL_SKIP_WINDOWS=1 leaves it out.
if [[ -z ${KOVIL_SKIP_WINDOWS:-} ]]; then
    echo "== windows: cross-build and checks under wine"
    if "$root/scripts/windows-build.sh"; then
        tally_run windows "$root/scripts/windows-test.sh"
    else
        tally_failed "windows build"
    fi
fi

# The packages: the .deb with its validators and a reproducible second
# build, the .deb on a clean Debian 12 root, the setup program under wine;
# about 3 to 4 minutes on two cores, half a minute more while the clean root's
# cache (~/.cache/kovil-discovery/clean-root) is filled.
echo "== packages"
tally_run packages "$root/tests/packaging/run.sh"

tally_summary
