#!/usr/bin/env bash
# Builds the benchmarks in Release into build-bench/ and runs each one five
# times, reporting medians and the ratios that the targets are set on. The
# drawing benchmark gets an Xvfb of its own, stopped at the end. The card
# list is also timed under wine when MinGW and wine are there. The burst
# benchmark (scripts/burst-bench.sh) comes last; it sends datagrams, only in
# private network namespaces, and is skipped without root. Extra arguments
# go to both benchmark programs (for example --benchmark_filter=AddCameras).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
dir=$root/build-bench
"$root/scripts/install-deps.sh" --test

work=$(mktemp -d)
xvfb=
cleanup() {
    if [[ -n $xvfb ]]; then
        kill "$xvfb" 2>/dev/null || true
        wait "$xvfb" 2>/dev/null || true
    fi
    rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

cmake -S "$root" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$dir" --target kovil-bench-registry kovil-bench-panel kovil-burst-harness \
    kovil-bench-network-cards kovil-bench-table

# Repetitions of the benchmarks run in random order, so a change of load on
# the machine falls on both sides of a ratio alike.
flags=(--benchmark_repetitions=5 --benchmark_report_aggregates_only=true
       --benchmark_enable_random_interleaving=true --benchmark_out_format=json "$@")

echo "== registry"
timeout 600 "$dir/tests/bench/kovil-bench-registry" "${flags[@]}" \
    --benchmark_out="$work/registry.json"

# The card list sends nothing; as root it runs among the two cards of the
# endpoint tests' namespace, so the figure does not depend on this machine.
echo "== network cards"
cards=("$dir/tests/bench/kovil-bench-network-cards" "${flags[@]}" --benchmark_out="$work/cards.json")
if [[ $(id -u) -eq 0 ]] && unshare -n true 2>/dev/null; then
    timeout 600 sh "$root/tests/endpoint/with_cards.sh" "${cards[@]}"
else
    timeout 600 "${cards[@]}"
fi

# -displayfd: the server takes a free display and writes its number once it
# accepts connections.
Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp 3>"$work/display" \
    >"$work/xvfb.log" 2>&1 &
xvfb=$!
deadline=$((SECONDS + 15))
until [[ -s $work/display ]]; do
    if ! kill -0 "$xvfb" 2>/dev/null || ((SECONDS >= deadline)); then
        echo "Xvfb did not start:" >&2
        cat "$work/xvfb.log" >&2
        exit 1
    fi
    sleep 0.1
done
display=:$(head -n 1 "$work/display")

echo "== panel (DISPLAY=$display)"
DISPLAY=$display timeout 600 "$dir/tests/bench/kovil-bench-panel" "${flags[@]}" \
    --benchmark_out="$work/panel.json"
# The table view with 20,000 cameras: switching to it (goal 1 s), a registry
# change (10 ms), a filter keystroke (50 ms) and a sort by address (200 ms).
echo "== table (DISPLAY=$display)"
DISPLAY=$display timeout 600 "$dir/tests/bench/kovil-bench-table" "${flags[@]}" \
    --benchmark_out="$work/table.json"
kill "$xvfb"
wait "$xvfb" 2>/dev/null || true
xvfb=

echo "== medians against the targets"
python3 "$root/tests/lab/gbench.py" targets "$work/registry.json" "$work/panel.json" "$work/cards.json"

echo "== card list under wine (GetAdaptersAddresses)"
wine_prefix=$HOME/.cache/kovil-discovery/wine-prefix
if [[ -f $wine_prefix/system.reg ]]; then
    KOVIL_WINE_PREFIX=$wine_prefix bash "$root/tests/endpoint/run_win32_cards_test.sh" --bench ||
        echo "(not measured)"
else
    bash "$root/tests/endpoint/run_win32_cards_test.sh" --bench || echo "(not measured)"
fi

echo "== burst: one broadcast, many cameras answering"
if [[ $(id -u) -eq 0 ]] && unshare -n true 2>/dev/null; then
    "$root/scripts/burst-bench.sh" --harness "$dir/tests/bench/kovil-burst-harness"
else
    echo "skipped: the private network namespaces need root and unshare -n"
fi
