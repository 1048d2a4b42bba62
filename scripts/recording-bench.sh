#!/usr/bin/env bash
# The cost of the reception record on the receive path: the registry's
# refresh intake (RefreshKnownCamera against RefreshParseBaseline, 10,000
# cameras) built without the record (A, kovil-bench-registry) and with it
# (B, kovil-bench-registry-recorded), run alternately A, B, A, B in one go,
# five repetitions a run. Prints each run's medians, the median of each
# build over its runs, the ratios to the parse baseline (target <= 1.5) and
# B against A. Release build in build-bench/.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
dir=$root/build-bench
"$root/scripts/install-deps.sh" --test

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
trap 'exit 130' INT TERM

cmake -S "$root" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$dir" --target kovil-bench-registry kovil-bench-registry-recorded

flags=(--benchmark_filter='^Refresh' --benchmark_repetitions=5
       --benchmark_report_aggregates_only=true --benchmark_enable_random_interleaving=true
       --benchmark_out_format=json)
runs=()
for round in 1 2; do
    for build in A B; do
        program=kovil-bench-registry
        [[ $build == B ]] && program=kovil-bench-registry-recorded
        echo "== run $build$round ($program)"
        out=$work/$build$round.json
        timeout 600 "$dir/tests/bench/$program" "${flags[@]}" --benchmark_out="$out" >/dev/null
        runs+=("$build$round=$out")
    done
done

python3 - "${runs[@]}" <<'PY'
import json
import statistics
import sys

medians = {}  # run -> benchmark -> ns
for arg in sys.argv[1:]:
    run, path = arg.split("=", 1)
    with open(path) as f:
        for b in json.load(f)["benchmarks"]:
            if b.get("aggregate_name") == "median":
                scale = {"ns": 1, "us": 1e3, "ms": 1e6, "s": 1e9}[b["time_unit"]]
                medians.setdefault(run, {})[b["run_name"]] = b["real_time"] * scale

names = sorted({n for m in medians.values() for n in m})
print("%-46s %s" % ("median, ns", "  ".join("%8s" % r for r in medians)))
for n in names:
    print("%-46s %s" % (n, "  ".join("%8.1f" % medians[r].get(n, float("nan")) for r in medians)))


def of(build, name):
    return statistics.median(m[name] for r, m in medians.items() if r.startswith(build))


print()
for cycle in ("0", "1"):
    known = "RefreshKnownCamera/cameras:10000/cycle:" + cycle
    base = "RefreshParseBaseline/cameras:10000/cycle:" + cycle
    what = "same datagram" if cycle == "0" else "each in turn"
    ra = of("A", known) / of("A", base)
    rb = of("B", known) / of("B", base)
    print("refresh, %-14s A: %.1f / %.1f ns = %.2fx   B (recorded): %.1f / %.1f ns = %.2fx"
          " (target <= 1.5x: %s)   B/A %.3f"
          % (what, of("A", known), of("A", base), ra, of("B", known), of("B", base), rb,
             "met" if rb <= 1.5 else "MISSED", of("B", known) / of("A", known)))
PY
