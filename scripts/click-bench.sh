#!/usr/bin/env bash
# How soon the window shows a click on a tile while a flood of answers with
# long names comes in. In a private network namespace (loopback only) of
# its own, kovil-flood-sender floods kovil-tick-host (the real window, its
# handlers timed by an event filter) on an Xvfb of this script's own with
# answers of ever-new serials and names of --name-bytes; 3 s into the flood
# xdotool clicks a tile --clicks times, 0.7 s apart, each time another of
# the first flood tiles. Reported:
#   click: from the X server's stamp on the button press to the end of the
#     first paint of the list that began after the click's handler, which is
#     the paint that shows the new selection; and how long the press waited
#     before its handler ran;
#   tick: how late each tick of the one-second sweep timer came against its
#     schedule (a second after the one before) during the flood;
#   paint: the list's paints during the flood;
#   shown: the clicks whose tile a pane shot 0.6 s later showed selected.
# Medians, worst and counts. Needs root; about 30 s with the defaults.
#
# --build DIR takes the programs of another build tree (for example an
# older commit's, with this tree's tick host; scripts/compare-bench.sh).
# --view table opens the list as the table, where only the timer and the
# paints are measured (a click there goes to the table's own control).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
usage() {
    cat >&2 <<'EOF'
usage: scripts/click-bench.sh [--clicks N] [--name-bytes N] [--threads N]
                              [--build DIR] [--label TEXT] [--view tiles|table]
EOF
    exit 2
}
dir=
clicks=20
names=60000
threads=4
label=
view=Tiles
while [[ $# -gt 0 ]]; do
    case $1 in
        --clicks) clicks=$2; shift 2 ;;
        --name-bytes) names=$2; shift 2 ;;
        --threads) threads=$2; shift 2 ;;
        --build) dir=$2; shift 2 ;;
        --label) label=$2; shift 2 ;;
        --view) view=${2^}; shift 2 ;;
        *) usage ;;
    esac
done
if ! [[ $clicks =~ ^[0-9]+$ ]] || ((clicks < 1 || clicks > 200)); then usage; fi
[[ $view == Tiles || $view == Table ]] || usage

source "$root/tests/lab/lab.sh"
lab_require_root "click-bench makes a private network namespace"
if [[ -z $dir ]]; then
    dir=$root/build-bench
    "$root/scripts/install-deps.sh" --test
    cmake -S "$root" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
    cmake --build "$dir" --target kovil-tick-host kovil-flood-sender
fi
host=$dir/tests/bench/kovil-tick-host
sender=$dir/tests/bench/kovil-flood-sender
[[ -x $host && -x $sender ]] || lab_die "no tick host or flood sender in $dir"

lab_init
# The user's configuration could open the list as the table.
export XDG_CONFIG_HOME=$LAB_DIR/config
mkdir -p "$XDG_CONFIG_HOME/kovil-discovery"
printf '[View]\nList=%s\n' "$view" >"$XDG_CONFIG_HOME/kovil-discovery/kovil-discovery.conf"
lab_xvfb
PY=/usr/bin/python3
base=$LAB_DIR/click
lead=3
spacing=0.7
# The flood outlasts the clicks by 2 s.
seconds=$(awk -v c="$clicks" -v s="$spacing" -v l="$lead" 'BEGIN { printf "%.1f\n", l + c * s + 2 }')

line_of() { grep -q "^$1" "$base.sender"; }
value_of() { sed -n "s/^$1 \([0-9.]*\).*/\1/p" "$base.sender"; }

lab_ns_loopback click
lab_ns_bg click "$base.sender" "$sender" --seconds "$seconds" --after-ms 4000 \
    --threads "$threads" --name-bytes "$names" >/dev/null
lab_must "the sender is listening" lab_wait_for 10 line_of ready
lab_ns_bg click "$base.err" bash -c 'exec "$1" "$2" >/dev/null' _ "$host" "$base.ticks" >/dev/null
pid=$LAB_PID
wid=$(lab_wait_window '^Kovil Discovery$' 15) || lab_die "no main window"
lab_must "the flood began" lab_wait_for 20 line_of flood-start
start=$(value_of flood-start)
sleep "$(awk -v t="$start" -v n="$(lab_now)" -v l="$lead" 'BEGIN { w = t + l - n; print (w > 0 ? w : 0) }')"

# Place 0 holds the probe, which answered first; the flood's tiles follow.
: >"$base.shown"
for ((i = 0; i < clicks; i++)); do
    place=$((1 + i % 3))
    before=$EPOCHREALTIME
    lab_click "$wid" 110 $((10 + 110 * place + 80))
    sleep "$(awk -v b="$before" -v n="$EPOCHREALTIME" 'BEGIN { w = b + 0.6 - n; print (w > 0 ? w : 0) }')"
    lab_shot "$LAB_DIR/pane.ppm" root 230x460+0+0
    echo "$place $(lab_read slots "$LAB_DIR/pane.ppm" 4)" >>"$base.shown"
    sleep "$(awk -v b="$before" -v n="$EPOCHREALTIME" -v s="$spacing" 'BEGIN { w = b + s - n; print (w > 0 ? w : 0) }')"
done

lab_must "the flood ended" lab_wait_for $((${seconds%.*} + 20)) line_of flood-end
lab_close_window "$wid"
lab_check "the window ends with status 0 when closed" lab_wait_exit "$pid" 15 0
"$PY" "$root/tests/lab/click_times.py" "${label:-$names-byte names}" "$base" "$clicks"
