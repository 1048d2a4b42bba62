#!/usr/bin/env bash
# Whole-process figures under a flood of made-up answers. Each case gets a
# private network namespace (loopback only) holding kovil-flood-sender and
# one program on an Xvfb of this script's own: the real kovil-discovery, or
# kovil-tick-host (the same window, its sweep ticks and list paints timed by
# an event filter). The program starts idle; 4 s after its first request
# the sender floods it for --seconds, from --threads sockets, with answers
# of ever-new serials (names of --name-bytes), while a probe camera known
# from before the flood answers until the flood ends. Reported per case:
#   sent, received and dropped datagrams (the namespace's UDP counters);
#   RSS idle (just before the flood) and at its peak, and the peak above idle;
#   the worst delay of the one-second sweep timer during the flood, the
#   longest sweep and list paint (tick host only);
#   how long the About dialog took to open, clicked 5 s into the flood;
#   when the flood's tiles were gone and the list was empty, after the flood
#   ended, and the probe's tile after its last answer (pane screenshots);
#   the "camera list" lines on standard error.
# Needs root. Takes about 45 s a case.
#
# A case is PROGRAM:NAME_BYTES[:same], "same" flooding one serial from
# ever-new addresses instead of new serials. --build DIR takes the programs
# of another build tree as they are (scripts/compare-bench.sh).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
usage() {
    cat >&2 <<'EOF'
usage: scripts/flood-bench.sh [--seconds S] [--threads N]
                              [--cases "app:16 app:60000 host:16 host:60000 host:16:same"]
                              [--build DIR]
EOF
    exit 2
}
dir=
seconds=10
threads=4
cases="app:16 app:60000 host:16 host:60000 host:16:same"
while [[ $# -gt 0 ]]; do
    case $1 in
        --seconds) seconds=$2; shift 2 ;;
        --threads) threads=$2; shift 2 ;;
        --cases) cases=$2; shift 2 ;;
        --build) dir=$2; shift 2 ;;
        *) usage ;;
    esac
done

source "$root/tests/lab/lab.sh"
lab_require_root "flood-bench makes private network namespaces"
if [[ -z $dir ]]; then
    dir=$root/build-bench
    "$root/scripts/install-deps.sh" --test
    cmake -S "$root" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
    cmake --build "$dir" --target kovil-discovery kovil-tick-host kovil-flood-sender
fi
app=$dir/app/kovil-discovery
host=$dir/tests/bench/kovil-tick-host
sender=$dir/tests/bench/kovil-flood-sender

lab_init
# Not the user's configuration, which could open the list as the table.
export XDG_CONFIG_HOME=$LAB_DIR/config
mkdir -p "$XDG_CONFIG_HOME"
lab_xvfb
PY=/usr/bin/python3

flood() { "$PY" "$root/tests/lab/flood.py" "$@"; }

pane_state() {
    timeout 10 import -window root -crop 230x240+0+0 +repage -depth 8 "ppm:$LAB_DIR/pane.ppm" &&
        flood pane "$LAB_DIR/pane.ppm"
}
mark() { echo "$1 $(lab_now)" >>"$base.marks"; }
line_of() { grep -q "^$1" "$base.sender"; }
value_of() { sed -n "s/^$1 \([0-9.]*\).*/\1/p" "$base.sender"; }
# Seconds from now until wall-clock stamp T (negative once past).
until_stamp() { awk -v t="$1" -v n="$(lab_now)" 'BEGIN { printf "%.3f\n", t - n }'; }
window_gone() { ! xdotool search --onlyvisible --name "$1" >/dev/null 2>&1; }

rss_sampler() {
    local pid=$1
    while [[ -r /proc/$pid/status ]]; do
        local kb
        kb=$(awk '/^VmRSS:/ { print $2 }' "/proc/$pid/status" 2>/dev/null) || break
        [[ -n $kb ]] && echo "$EPOCHREALTIME $kb"
        sleep 0.1
    done
}

run_case() {
    local case=$1 program names same ns pid wid about t_about row
    IFS=: read -r program names same <<<"$case"
    ns=flood$((++index))
    base=$LAB_DIR/$index
    : >"$base.marks"
    lab_ns_loopback "$ns"
    local flags=(--seconds "$seconds" --after-ms 4000 --threads "$threads")
    ((names > 16)) && flags+=(--name-bytes "$names")
    [[ $same == same ]] && flags+=(--same-serial)
    lab_ns_bg "$ns" "$base.sender" "$sender" "${flags[@]}" >/dev/null
    lab_must "$case: the sender is listening" lab_wait_for 10 line_of ready

    case $program in
        app) lab_ns_bg "$ns" "$base.err" bash -c 'exec "$1" >/dev/null' _ "$app" >/dev/null ;;
        host) lab_ns_bg "$ns" "$base.err" bash -c 'exec "$1" "$2" >/dev/null' _ "$host" \
                  "$base.ticks" >/dev/null ;;
        *) lab_die "unknown program in case $case" ;;
    esac
    pid=$LAB_PID
    wid=$(lab_wait_window '^Kovil Discovery$' 15) || lab_die "$case: no main window"
    lab_bg "$base.rss" rss_sampler "$pid" >/dev/null
    timeout 10 import -window root -crop 230x810+0+0 +repage -depth 8 "ppm:$LAB_DIR/whole.ppm"
    row=$(flood button-row "$LAB_DIR/whole.ppm")

    lab_must "$case: the flood began" lab_wait_for 20 line_of flood-start
    lab_ns_exec "$ns" cat /proc/net/snmp >"$base.snmp"
    sleep "$(awk -v w="$(until_stamp "$(value_of flood-start)")" 'BEGIN { print (w + 5 > 0) ? w + 5 : 0 }')"
    mark about-click
    lab_click "$wid" 58 "$row"
    if about=$(lab_wait_window '^About $' 5); then
        mark about-open
        lab_close_window "$about"
        lab_wait_for 5 window_gone '^About $' || true
    fi
    lab_must "$case: the flood ended" lab_wait_for $((seconds + 20)) line_of probe-end
    sleep 1
    lab_ns_exec "$ns" cat /proc/net/snmp >>"$base.snmp"

    # Pane shots until the probe, which answered last, has gone too; a
    # change happened between the last shot before it and the first after.
    local deadline state flood_gone= shot_at seen_at
    seen_at=$(value_of probe-end)
    deadline=$(awk -v t="$seen_at" 'BEGIN { printf "%.3f\n", t + 30 }')
    while awk -v d="$(until_stamp "$deadline")" 'BEGIN { exit !(d > 0) }'; do
        shot_at=$(lab_now)
        state=$(pane_state) || break
        if [[ -z $flood_gone && $state == *" empty" ]]; then
            echo "flood-gone $seen_at $shot_at" >>"$base.marks"
            flood_gone=1
        fi
        if [[ $state == "empty empty" ]]; then
            echo "empty $seen_at $shot_at" >>"$base.marks"
            break
        fi
        seen_at=$shot_at
    done
    lab_close_window "$wid"
    lab_check "$case: the program ends with status 0 when closed" lab_wait_exit "$pid" 15 0
    flood report "$case" "$base" >>"$LAB_DIR/table"
}

index=0
: >"$LAB_DIR/table"
for case in $cases; do
    run_case "$case"
done

echo
flood header
cat "$LAB_DIR/table"
cat <<EOF
sent/received/dropped: datagrams of the flood; idle, peak, +peak: RSS in MiB
(goal for +peak: 60 with 16-byte names, 100 with 60,000-byte names); tick:
worst delay of the one-second sweep timer during the flood, s (goal under 1);
sweep, paint: longest sweep and list paint from the flood's start, s; about:
click to the About dialog on screen, s; flood, empty: the flood's tiles gone
and the list empty, s after the flood ended (goal for empty: at most 23),
between the last pane shot before and the first after; probe: the same for
the list empty, s after the probe's last answer (21 to 23 expected); full,
room: the two stderr lines. $threads sending threads, $seconds s flood.
EOF
