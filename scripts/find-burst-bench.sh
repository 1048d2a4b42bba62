#!/usr/bin/env bash
# How many cameras kovil-find lists when thousands answer at once. For each
# count of simulated cameras, with the answers spread over 500 ms and all at
# once, every run gets a private network namespace of its own (loopback
# only) holding the simulator and kovil-find -f json. With -t 0.9 only the
# first request goes out, so the listing is what one burst brought; with
# -t 2.5 the requests of the next two seconds may bring what the first
# burst lost. Prints the median (and range) of cameras listed and of the
# run's wall time. Needs root. A figure, not a test: run it by hand.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
usage() {
    cat >&2 <<'EOF'
usage: scripts/find-burst-bench.sh [--counts "500 2000 5000"] [--runs 3]
                                   [--find FILE]
EOF
    exit 2
}
dir=$root/build-bench
sim=$root/tools/kovil-camera-sim
counts="500 2000 5000"
runs=3
find=
while [[ $# -gt 0 ]]; do
    case $1 in
        --counts) counts=$2; shift 2 ;;
        --runs) runs=$2; shift 2 ;;
        --find) find=$2; shift 2 ;;
        *) usage ;;
    esac
done
if [[ $(id -u) -ne 0 ]] || ! unshare -n true 2>/dev/null; then
    echo "find-burst-bench: needs root and unshare -n for its private namespaces" >&2
    exit 77
fi
if [[ -z $find ]]; then
    cmake -S "$root" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
    cmake --build "$dir" --target kovil-find
    find=$dir/find/kovil-find
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
trap 'exit 130' INT TERM

# One run, inside its namespace; the simulator stops by itself even if this
# shell is killed.
export KOVIL_LAB=$root/tests/lab
cat >"$work/run.sh" <<'INNER'
set -euo pipefail
sim=$1 find=$2 out=$3 count=$4 pattern=$5 timeout=$6
spread=()
[[ $pattern == spread ]] && spread=(--spread 500)
source "$KOVIL_LAB/sim_ready.sh"
sim_start_ready "$out.sim" "$sim" --count "$count" --ip-base 127.1.0.1 "${spread[@]}" --duration 60
status=0
started=$EPOCHREALTIME
timeout 30 "$find" -f json -t "$timeout" >"$out" || status=$?
ended=$EPOCHREALTIME
echo "$started $ended $status" >"$out.time"
INNER

table() { python3 "$root/tests/lab/find_burst_table.py" "$@"; }
results=$work/results.tsv
: >"$results"
failed=0
# Runs outermost, so a change of load on the machine falls on every case.
for ((run = 1; run <= runs; run++)); do
    for count in $counts; do
        for pattern in spread at-once; do
            for timeout in 0.9 2.5; do
                out=$work/$count-$pattern-$timeout-$run
                if ! timeout --kill-after=5 60 sh "$root/tests/lab/in_private_net.sh" bash "$work/run.sh" \
                        "$sim" "$find" "$out" "$count" "$pattern" "$timeout"; then
                    echo "find-burst-bench: run $run, $count $pattern -t $timeout failed" >&2
                    failed=$((failed + 1))
                    continue
                fi
                read -r started ended status <"$out.time"
                listed=$(table listed "$out")
                seconds=$(table seconds "$started" "$ended")
                echo "$count $pattern $timeout $run $listed $seconds $status" >>"$results"
                echo "run $run: $count $pattern -t $timeout: listed $listed in $seconds s, exit $status"
            done
        done
    done
done

table table "$results"
if ((failed > 0)); then
    echo "find-burst-bench: $failed run(s) failed" >&2
    exit 1
fi
