#!/usr/bin/env bash
# kovil-find's peak memory with the camera list at its bound: 19,999
# simulated cameras and one hostile answer whose name is 65,000 bytes of
# 0x01, in a private network namespace (loopback only) for each run. For
# --diagnose and the table, JSON and CSV listings of the same cameras: the
# peak resident memory half a second before the time-out (the registry
# full, nothing listed yet: the registry's own), the peak of the whole run,
# and how many bytes each wrote. Prints the median (and range) of each over
# the runs. Needs root. A figure, not a test: run it by hand.
#
#   scripts/find-memory-bench.sh [--runs 3] [--find FILE]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
dir=$root/build-bench
sim=$root/tools/kovil-camera-sim
runs=3
find=
usage() {
    cat >&2 <<'USAGE'
scripts/find-memory-bench.sh [--runs 3] [--find FILE]
USAGE
}
while [[ $# -gt 0 ]]; do
    case $1 in
        --runs) runs=$2; shift 2 ;;
        --find) find=$2; shift 2 ;;
        *) usage; exit 2 ;;
    esac
done
if [[ $(id -u) -ne 0 ]] || ! unshare -n true 2>/dev/null; then
    echo "find-memory-bench: needs root and unshare -n for its private namespaces" >&2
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

# The hostile answer: only "raw" sends 65,000 control bytes in one datagram.
python3 -c 'import json, sys; json.dump([{"ip": "127.0.0.20", "raw": "{\"ip\":\"127.0.0.20\",\"Name\":\""
    + "\x01" * 65000 + "\",\"serial\":\"KV-WIDE\"}"}], open(sys.argv[1], "w"))' "$work/hostile.json"

# One run of every mode, inside its namespace, against one simulator; each
# mode's peak resident memory (KiB) and output size (bytes) to OUT.MODE.
export KOVIL_LAB=$root/tests/lab
cat >"$work/run.sh" <<'INNER'
set -euo pipefail
sim=$1 find=$2 out=$3 hostile=$4
source "$KOVIL_LAB/sim_ready.sh"
: >"$out.sim" # sim_start_ready reads it at once
sim_start_ready "$out.sim" "$sim" --count 19999 --ip-base 127.1.0.1 --config "$hostile" \
    --duration 120
for mode in diagnose table json csv; do
    case $mode in
        diagnose) args=(--diagnose) ;;
        table) args=() ;;
        *) args=(-f "$mode") ;;
    esac
    /usr/bin/time -f %M -o "$out.$mode.rss" "$find" -t 5 "${args[@]}" \
        >"$out.$mode.txt" 2>/dev/null &
    timer=$!
    # The peak so far half a second before the end: the collecting alone.
    sleep 4.5
    child=$(pgrep -P "$timer" || true)
    collecting=$(awk '/^VmHWM:/ { print $2 }' "/proc/$child/status" 2>/dev/null || echo 0)
    wait "$timer" || true
    echo "$(<"$out.$mode.rss") $(stat -c %s "$out.$mode.txt") $collecting" >"$out.$mode"
    rm -f "$out.$mode.txt"
done
INNER

failed=0
for ((run = 1; run <= runs; run++)); do
    out=$work/run$run
    if ! timeout --kill-after=5 120 sh "$root/tests/lab/in_private_net.sh" bash "$work/run.sh" \
            "$sim" "$find" "$out" "$work/hostile.json"; then
        echo "find-memory-bench: run $run failed" >&2
        failed=$((failed + 1))
        continue
    fi
    line="run $run:"
    for mode in diagnose table json csv; do
        read -r rss bytes collecting <"$out.$mode"
        line+=" $mode $collecting -> $rss KiB ($bytes bytes);"
    done
    echo "$line"
done

# Median and range of each mode's figures over the runs.
median() { sort -n | awk '{ v[NR] = $1 } END { if (NR) printf "%s (%s-%s)", v[int((NR + 1) / 2)], v[1], v[NR] }'; }
printf '%-9s  %-28s  %-28s  %s\n' mode "peak RSS collecting, KiB" "peak RSS, KiB" "bytes written"
for mode in diagnose table json csv; do
    files=("$work"/run*."$mode")
    [[ -e ${files[0]} ]] || continue
    printf '%-9s  %-28s  %-28s  %s\n' "$mode" "$(cut -d' ' -f3 "${files[@]}" | median)" \
        "$(cut -d' ' -f1 "${files[@]}" | median)" "$(cut -d' ' -f2 "${files[@]}" | median)"
done
if ((failed > 0)); then
    echo "find-memory-bench: $failed run(s) failed" >&2
    exit 1
fi
