#!/usr/bin/env bash
# The receive thread's intake under a flood on loopback, beside a bare
# recvmsg and a bare recvmmsg loop, in one run of kovil-intake-bench inside
# a private network namespace (loopback only) that ends with it. Prints a
# line a round and case, then the medians and the ratios. Needs root.
#
# --bench runs another build of the program (for example one linked
# against an older endpoint); other arguments go to the program
# (--seconds, --warmup, --rounds, --threads).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
dir=$root/build-bench
bench=
args=()
while [[ $# -gt 0 ]]; do
    case $1 in
        --bench) bench=$2; shift 2 ;;
        *) args+=("$1"); shift ;;
    esac
done
if [[ $(id -u) -ne 0 ]] || ! unshare -n true 2>/dev/null; then
    echo "intake-bench: needs root and unshare -n for its private namespace" >&2
    exit 77
fi
if [[ -z $bench ]]; then
    cmake -S "$root" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
    cmake --build "$dir" --target kovil-intake-bench
    bench=$dir/tests/bench/kovil-intake-bench
fi
# Bounded by the program's own rounds; the time-out only guards a hang.
exec unshare -n sh -c 'ip link set lo up && exec timeout 600 "$@"' _ "$bench" "${args[@]}"
