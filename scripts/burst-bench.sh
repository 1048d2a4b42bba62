#!/usr/bin/env bash
# How many cameras one discovery broadcast finds when many answer at once.
# For each count of simulated cameras, with the answers spread over 500 ms
# and all at once, every run gets a private network namespace of its own
# (loopback only) holding the simulator and kovil-burst-harness, which
# sends one broadcast through the real endpoint into the registry. Prints
# the median (and range) of distinct cameras over the runs. Needs root.
#
#   scripts/burst-bench.sh [--counts "500 2000 5000"] [--runs 3]
#                          [--harness FILE] [--label TEXT] [--send-after MS]
#
# --harness runs another build of the harness (for example one linked
# against a changed endpoint); --label names its buffer in the table.
# --send-after holds the broadcast back that long after the endpoint opens.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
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
        *) sed -n '9,14p' "$0" >&2; exit 2 ;;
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

# One run, inside its namespace: the simulator must say it is ready before
# the broadcast goes, and it stops by itself even if this shell is killed.
cat >"$work/run.sh" <<'INNER'
set -euo pipefail
sim=$1 harness=$2 out=$3 count=$4 pattern=$5 send_after=$6
ip link set lo up
ip route add 255.255.255.255/32 dev lo src 127.0.0.1
spread=()
[[ $pattern == spread ]] && spread=(--spread 500)
"$sim" --count "$count" --ip-base 127.1.0.1 "${spread[@]}" --duration 60 \
    >/dev/null 2>"$out.sim" &
cameras=$!
trap 'kill "$cameras" 2>/dev/null || true; wait "$cameras" 2>/dev/null || true' EXIT
deadline=$((SECONDS + 20))
until grep -q '^ready:' "$out.sim"; do
    if ! kill -0 "$cameras" 2>/dev/null || ((SECONDS >= deadline)); then
        echo "simulator did not start:" >&2
        cat "$out.sim" >&2
        exit 1
    fi
    sleep 0.05
done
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
            timeout --kill-after=5 90 unshare -n bash "$work/run.sh" \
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

python3 - "$results" <<'EOF'
import statistics
import sys

rows = {}
for line in open(sys.argv[1]):
    words = line.split()
    key = (words[0], int(words[1]), words[2])
    fields = dict(w.split("=", 1) for w in words[5:] if "=" in w)
    rows.setdefault(key, []).append(fields)

def median(runs, name):
    values = sorted(int(r[name]) for r in runs)
    return values, statistics.median_low(values)

print()
print("%-8s %5s %-8s %7s %8s %-11s %9s %6s %8s %6s %7s"
      % ("buffer", "N", "pattern", "rcvbuf", "distinct", "(min-max)",
         "datagrams", "drops", "recvfrom", "sent", "last_ms"))
for key in sorted(rows, key=lambda k: (k[1], k[2] != "spread")):
    runs = rows[key]
    distinct, mid = median(runs, "distinct")
    print("%-8s %5d %-8s %7s %8d %-11s %9d %6d %8d %6d %7.0f"
          % (key[0], key[1], key[2], runs[0]["rcvbuf"], mid,
             "(%d-%d)" % (distinct[0], distinct[-1]),
             median(runs, "datagrams")[1], median(runs, "drops")[1],
             median(runs, "lines")[1], min(int(r["sent"]) if r["sent"].isdigit() else -1 for r in runs),
             statistics.median_low(float(r["last_ms"]) for r in runs)))
print("medians of %d run(s); drops: the namespace's UDP RcvbufErrors; recvfrom:"
      " 'recvfrom returned' lines the endpoint printed; sent: fewest replies the"
      " simulator sent; last_ms: last datagram after the broadcast"
      % max((len(r) for r in rows.values()), default=0))
EOF
if ((failed > 0)); then
    echo "burst-bench: $failed run(s) failed" >&2
    exit 1
fi
