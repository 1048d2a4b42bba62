#!/usr/bin/env bash
# Installs what is missing, then builds and tests the presets of
# CMakePresets.json in turn: tests (every test of the native tree with
# warnings as errors, then the GUI tests and the packages one at a time),
# asan (the unit tests under AddressSanitizer and UndefinedBehaviorSanitizer),
# tsan (the concurrency tests under ThreadSanitizer), fuzz (a bounded fuzzing
# run) and windows (the Windows programs cross-built, run under wine, and
# their setup program and zip). ctest's own status is each step's verdict;
# the script fails when any step did. Network and GUI tests make their own
# network namespaces and so need root; as another user they are skipped.
#
#   KOVIL_SKIP_WINDOWS=1  leaves out the windows preset (its first build of
#                         wxMSW takes about 13 minutes on two cores; it is
#                         cached in ~/.cache/kovil-discovery)
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh" --test || exit 1
cd "$root" || exit 1
jobs=$(nproc)
failed=()

# step NAME CMD...: runs CMD with its time; a failure is noted, not fatal.
step() {
    local name=$1 start=$SECONDS status
    shift
    echo "== $name"
    "$@"
    status=$?
    if ((status == 0)); then
        echo "== $name: passed in $((SECONDS - start)) s"
    else
        echo "== $name: FAILED (status $status) in $((SECONDS - start)) s"
        failed+=("$name")
    fi
    return "$status"
}

configure_and_build() {
    cmake --preset "$1" >/dev/null && cmake --build --preset "$1"
}

if step "tests: build" configure_and_build tests; then
    step tests ctest --preset tests -j "$jobs"
    step serial ctest --preset serial
fi
if step "asan: build" configure_and_build asan; then
    step asan ctest --preset asan -j "$jobs"
fi
if step "tsan: build" configure_and_build tsan; then
    step tsan ctest --preset tsan
fi
if step "fuzz: build" configure_and_build fuzz; then
    step fuzz ctest --preset fuzz
fi
if [[ -z ${KOVIL_SKIP_WINDOWS:-} ]]; then
    if step "windows: build" "$root/scripts/windows-build.sh"; then
        step windows ctest --preset windows
    fi
fi

if ((${#failed[@]})); then
    echo "Failed: ${failed[*]}"
    exit 1
fi
echo "Every step passed in $SECONDS s"
