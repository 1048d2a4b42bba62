#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: the main build with
# warnings as errors, the unit tests again under AddressSanitizer and
# UndefinedBehaviorSanitizer, the concurrency tests under ThreadSanitizer, a
# bounded fuzzing run, the Windows resource check, and the Windows build
# under wine. Network and GUI tests
# make their own network namespaces and so need root.
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh" --test || exit 1

jobs=$(nproc)
passed=0
failed=0
stages_failed=()

# Runs ctest and adds its counts to the totals.
run_ctest() {
    local stage=$1
    shift
    local log
    log=$(mktemp)
    ctest --output-on-failure --no-tests=error "$@" 2>&1 | tee "$log"
    local status=${PIPESTATUS[0]}
    local line
    line=$(grep -E 'tests passed, [0-9]+ tests? failed out of [0-9]+' "$log" | tail -n 1)
    rm -f "$log"
    if [[ $line =~ ([0-9]+)\ tests?\ failed\ out\ of\ ([0-9]+) ]]; then
        failed=$((failed + BASH_REMATCH[1]))
        passed=$((passed + BASH_REMATCH[2] - BASH_REMATCH[1]))
    fi
    [[ $status -eq 0 ]] || stages_failed+=("$stage")
}

build() {
    local stage=$1 dir=$2
    shift 2
    echo "== $stage: build"
    if ! KOVIL_BUILD_DIR="$dir" "$root/scripts/build.sh" "$@"; then
        stages_failed+=("$stage build")
        return 1
    fi
}

echo "== includes: no library reaches up"
if "$root/scripts/check-includes.sh"; then
    passed=$((passed + 1))
else
    failed=$((failed + 1))
    stages_failed+=("includes")
fi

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
if x86_64-w64-mingw32-windres "$root/app/resources/kovil_discovery.rc" -O coff -o "$res"; then
    passed=$((passed + 1))
else
    failed=$((failed + 1))
    stages_failed+=("windres")
fi
rm -f "$res"

# The Windows program, cross-built and run under wine: about 12 minutes on
# two cores the first time (wxMSW is built once and cached), half a minute
# after that. KOVIL_SKIP_WINDOWS=1 leaves it out.
if [[ -z ${KOVIL_SKIP_WINDOWS:-} ]]; then
    echo "== windows: cross-build and checks under wine"
    if "$root/scripts/windows-build.sh"; then
        log=$(mktemp)
        "$root/scripts/windows-test.sh" 2>&1 | tee "$log"
        status=${PIPESTATUS[0]}
        line=$(grep -E '^[0-9]+ passed, [0-9]+ failed$' "$log" | tail -n 1)
        rm -f "$log"
        if [[ $line =~ ^([0-9]+)\ passed,\ ([0-9]+)\ failed$ ]]; then
            passed=$((passed + BASH_REMATCH[1]))
            failed=$((failed + BASH_REMATCH[2]))
        fi
        [[ $status -eq 0 || $status -eq 77 ]] || stages_failed+=("windows")
    else
        stages_failed+=("windows build")
    fi
fi

if [[ ${#stages_failed[@]} -gt 0 ]]; then
    echo "Failed: ${stages_failed[*]}"
fi
echo "$passed passed, $failed failed"
[[ ${#stages_failed[@]} -eq 0 && $failed -eq 0 ]]
