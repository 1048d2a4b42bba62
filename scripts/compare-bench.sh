#!/usr/bin/env bash
# The figures that must not move, for two builds in one run: an older commit
# (--before, by default the last one before the sweep index, the long-label
# layout and the batched receive) and this tree. Both are built in Release
# under build-compare/; the older one gets this tree's tick host, which only
# watches the window. Each measure runs the builds in turn, so a change of
# load on the machine falls on both alike:
#   the registry and panel benchmarks (--rounds times): refresh against a
#     bare parse, adding 10,000 cameras against 1,000, drawing 10,000 tiles
#     against 10;
#   start-up (exec to the window mapped) and idle CPU (10 s, no camera, the
#     process and all it started), --rounds times each, in a private network
#     namespace on an Xvfb of this script's own;
#   scripts/flood-bench.sh's memory and emptying figures with 16-byte and
#     60,000-byte names, and the sweep timer's worst delay with 16-byte ones;
#   scripts/click-bench.sh: a click during a 60,000-byte-name flood.
# Prints the load average before and after and a before/after table with the
# goals. Needs root; about 12 minutes with 3 rounds.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
usage() {
    cat >&2 <<'EOF'
usage: scripts/compare-bench.sh [--before REV] [--rounds N] [--clicks N]
EOF
    exit 2
}
before=bcb5d4f
rounds=3
clicks=20
while [[ $# -gt 0 ]]; do
    case $1 in
        --before) before=$2; shift 2 ;;
        --rounds) rounds=$2; shift 2 ;;
        --clicks) clicks=$2; shift 2 ;;
        *) usage ;;
    esac
done
if ! [[ $rounds =~ ^[0-9]+$ ]] || ((rounds < 1 || rounds > 10)); then usage; fi

source "$root/tests/lab/lab.sh"
lab_require_root "compare-bench makes private network namespaces"
"$root/scripts/install-deps.sh" --test
out=$root/build-compare
src=$out/src-before
rev=$(git -C "$root" rev-parse --verify "$before^{commit}")
after_rev=$(git -C "$root" rev-parse HEAD)
if [[ $(cat "$src/.revision" 2>/dev/null) != "$rev" ]]; then
    rm -rf "$src"
    mkdir -p "$src"
    git -C "$root" archive "$rev" | tar -x -C "$src"
    echo "$rev" >"$src/.revision"
fi
cp "$root/tests/bench/tick_host.cpp" "$src/tests/bench/tick_host.cpp"
targets=(kovil-discovery kovil-tick-host kovil-flood-sender kovil-bench-registry kovil-bench-panel)
declare -A tree=([before]=$out/before [after]=$out/after)
declare -A source=([before]=$src [after]=$root)
for b in before after; do
    cmake -S "${source[$b]}" -B "${tree[$b]}" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
    nice cmake --build "${tree[$b]}" --target "${targets[@]}" -- -j"${KOVIL_JOBS:-8}" >/dev/null
done

lab_init
# Not the user's configuration, which could open the list as the table.
export XDG_CONFIG_HOME=$LAB_DIR/config
mkdir -p "$XDG_CONFIG_HOME"
results=$LAB_DIR/results
mkdir "$results"
PY=/usr/bin/python3
echo "before: $rev"
echo "after:  $after_rev$(git -C "$root" diff --quiet HEAD || echo ' (with changes not committed)')"
echo "load average at the start: $(cut -d' ' -f1-3 /proc/loadavg)"

echo "== registry and panel benchmarks, $rounds rounds"
lab_xvfb
flags=(--benchmark_repetitions=5 --benchmark_report_aggregates_only=true
       --benchmark_enable_random_interleaving=true --benchmark_out_format=json)
for ((r = 1; r <= rounds; r++)); do
    for b in before after; do
        timeout 600 nice "${tree[$b]}/tests/bench/kovil-bench-registry" "${flags[@]}" \
            --benchmark_filter='^(RefreshKnownCamera|RefreshParseBaseline|AddCameras)/' \
            --benchmark_out="$results/registry-$b-$r.json" >/dev/null 2>>"$results/bench.err"
        timeout 600 nice "${tree[$b]}/tests/bench/kovil-bench-panel" "${flags[@]}" \
            --benchmark_filter='^DrawPanel/tiles:(10|10000)/' \
            --benchmark_out="$results/panel-$b-$r.json" >/dev/null 2>>"$results/bench.err"
    done
done

echo "== start-up and idle CPU, $rounds rounds"
for ((r = 1; r <= rounds; r++)); do
    for b in before after; do
        lab_ns_loopback "idle-$b-$r"
        "$PY" "$root/tests/lab/startup_idle.py" "Kovil Discovery" 3 10 -- \
            ip netns exec "$(lab_ns "idle-$b-$r")" "${tree[$b]}/app/kovil-discovery" \
            >>"$results/idle-$b"
        tail -n 1 "$results/idle-$b" | sed "s/^/$b: /"
    done
done

echo "== flood"
# The real program for memory; the tick host for the sweep timer's delay.
for case in app:16 app:60000 host:16; do
    for b in before after; do
        "$root/scripts/flood-bench.sh" --build "${tree[$b]}" --cases "$case" \
            >"$results/flood-$b-${case/:/-}" 2>&1 ||
            { cat "$results/flood-$b-${case/:/-}"; lab_die "flood-bench failed ($b, $case)"; }
        grep "^$case " "$results/flood-$b-${case/:/-}" | sed "s/^/$b: /"
    done
done

echo "== click during a flood of 60,000-byte names"
for b in before after; do
    "$root/scripts/click-bench.sh" --build "${tree[$b]}" --clicks "$clicks" --label "$b" \
        >"$results/click-$b" 2>&1 ||
        { cat "$results/click-$b"; lab_die "click-bench failed ($b)"; }
    grep -v '^PASS\|^lab:' "$results/click-$b"
done

echo "load average at the end: $(cut -d' ' -f1-3 /proc/loadavg)"
echo
"$PY" "$root/tests/lab/compare_table.py" "$results" "$rounds"
