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
    kovil-bench-network-cards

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
kill "$xvfb"
wait "$xvfb" 2>/dev/null || true
xvfb=

echo "== medians against the targets"
python3 - "$work/registry.json" "$work/panel.json" "$work/cards.json" <<'EOF'
import json
import os
import sys

median = {}
for path in sys.argv[1:]:
    if not os.path.exists(path):
        continue
    with open(path) as f:
        for run in json.load(f).get("benchmarks", []):
            if run.get("aggregate_name") == "median":
                scale = {"ns": 1, "us": 1e3, "ms": 1e6, "s": 1e9}[run["time_unit"]]
                median[run["run_name"]] = run["real_time"] * scale


def show(ns):
    for unit, size in (("ms", 1e6), ("us", 1e3)):
        if ns >= size:
            return "%.3f %s" % (ns / size, unit)
    return "%.1f ns" % ns


def ratio(label, numerator, denominator, limit):
    if numerator not in median or denominator not in median:
        print("%-52s not run" % label)
        return
    r = median[numerator] / median[denominator]
    verdict = "met" if r <= limit else "MISSED"
    print("%-52s %s / %s = %.2fx (target <= %gx) %s"
          % (label, show(median[numerator]), show(median[denominator]), r, limit, verdict))


def figure(label, name):
    print("%-52s %s" % (label, show(median[name]) if name in median else "not run"))


ratio("refresh, 10,000 cameras, same datagram",
      "RefreshKnownCamera/cameras:10000/cycle:0",
      "RefreshParseBaseline/cameras:10000/cycle:0", 1.5)
ratio("refresh, 10,000 cameras, each in turn",
      "RefreshKnownCamera/cameras:10000/cycle:1",
      "RefreshParseBaseline/cameras:10000/cycle:1", 1.5)
ratio("add 10,000 cameras vs 1,000", "AddCameras/10000", "AddCameras/1000", 20)
ratio("draw 230x810, 10,000 tiles vs 10, at the top",
      "DrawPanel/tiles:10000/middle:0", "DrawPanel/tiles:10/middle:0", 2)
ratio("draw 230x810, 10,000 tiles vs 10, in the middle",
      "DrawPanel/tiles:10000/middle:1", "DrawPanel/tiles:10/middle:1", 2)
figure("sweep tick, 10,000 cameras, nothing expiring", "SweepTick/10000")
figure("hit test, 10 tiles", "HitTest/10")
figure("hit test, 10,000 tiles", "HitTest/10000")


def below(label, name, limit_ns):
    if name not in median:
        print("%-52s not run" % label)
        return
    verdict = "met" if median[name] < limit_ns else "MISSED"
    print("%-52s %s (target < %s) %s" % (label, show(median[name]), show(limit_ns), verdict))


below("card list at each broadcast (getifaddrs)", "BroadcastCardList", 1e6)
EOF

echo "== card list under wine (GetAdaptersAddresses)"
wine_prefix=$HOME/.cache/kovil-discovery/wine-prefix
if [[ -f $wine_prefix/system.reg ]]; then
    KOVIL_WINEPREFIX=$wine_prefix bash "$root/tests/endpoint/run_win32_cards_test.sh" --bench ||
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
