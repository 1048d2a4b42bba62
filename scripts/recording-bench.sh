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

python3 "$root/tests/lab/gbench.py" recorded "${runs[@]}"
