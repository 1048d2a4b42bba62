#!/usr/bin/env bash
# How many cameras one discovery broadcast finds when many answer at once.
# For each count of simulated cameras, with the answers spread over 500 ms
# and all at once, every run gets a private network namespace of its own
# (loopback only) holding the simulator and kovil-burst-harness, which
# sends one broadcast through the real endpoint into the registry. Prints
# the median (and range) of distinct cameras over the runs. Needs root.
#
# --harness runs another build of the harness (for example one linked
# against a changed endpoint); --label names its buffer in the table.
# --send-after holds the broadcast back that long after the endpoint opens.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
usage() {
    cat >&2 <<'EOF'
usage: scripts/burst-bench.sh [--counts "500 2000 5000"] [--runs 3]
                              [--harness FILE] [--label TEXT] [--send-after MS]
EOF
    exit 2
}
dir=$root/build-bench
sim=$root/tools/kovil-camera-sim
counts="500 2000 5000"
runs=3
harness=
label=
send_after=0
while [[ $# -gt 0 ]]; do
    case $1 in
        --counts) counts=$2; shift 2 ;;
        --runs) runs=$2; shift 2 ;;
        --harness) harness=$2; shift 2 ;;
        --label) label=$2; shift 2 ;;
        --send-after) send_after=$2; shift 2 ;;
        *) usage ;;
    esac
done
if [[ $(id -u) -ne 0 ]] || ! unshare -n true 2>/dev/null; then
    echo "burst-bench: needs root and unshare -n for its private namespaces" >&2
    exit 77
fi
if [[ -z $harness ]]; then
    cmake -S "$root" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
    cmake --build "$dir" --target kovil-burst-harness
    harness=$dir/tests/bench/kovil-burst-harness
fi
label=${label:-project}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
trap 'exit 130' INT TERM

# One run, inside its namespace (loopback only): the simulator must say it is ready before
# the broadcast goes, and it stops by itself even if this shell is killed.
export KOVIL_LAB=$root/tests/lab
cat >"$work/run.sh" <<'INNER'
set -euo pipefail
sim=$1 harness=$2 out=$3 count=$4 pattern=$5 send_after=$6
spread=()
[[ $pattern == spread ]] && spread=(--spread 500)
source "$KOVIL_LAB/sim_ready.sh"
sim_start_ready "$out.sim" "$sim" --count "$count" --ip-base 127.1.0.1 "${spread[@]}" --duration 60
status=0
timeout 40 "$harness" --send-after "$send_after" >"$out" || status=$?
kill "$cameras"
wait "$cameras" || true
exit "$status"
INNER

results=$work/results.tsv
: >"$results"
failed=0
# Runs outermost, so a change of load on the machine falls on every case.
for ((run = 1; run <= runs; run++)); do
    for count in $counts; do
        for pattern in spread at-once; do
            out=$work/$count-$pattern-$run
            status=0
            timeout --kill-after=5 90 sh "$root/tests/lab/in_private_net.sh" bash "$work/run.sh" \
                "$sim" "$harness" "$out" "$count" "$pattern" "$send_after" || status=$?
            line=$(grep '^burst:' "$out" 2>/dev/null || true)
            if [[ -z $line ]]; then
                echo "burst-bench: run $run, $count $pattern failed (status $status)" >&2
                failed=$((failed + 1))
                continue
            fi
            # Every recvfrom the endpoint logged, and those that brought bytes.
            lines=$(grep -c '^recvfrom returned' "$out" || true)
            positive=$(grep -c '^recvfrom returned [1-9]' "$out" || true)
            replies=$(sed -n 's/.* \([0-9]*\) replies sent.*/\1/p' "$out.sim")
            echo "$label $count $pattern $run $line lines=$lines positive=$positive" \
                "sent=${replies:-?}" >>"$results"
            echo "run $run: $count $pattern: ${line#burst: } recvfrom_lines=$lines" \
                "(with bytes $positive) sent=${replies:-?}"
        done
    done
done

python3 "$root/tests/lab/burst_table.py" "$results"
if ((failed > 0)); then
    echo "burst-bench: $failed run(s) failed" >&2
    exit 1
fi
