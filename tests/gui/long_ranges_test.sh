#!/usr/bin/env bash
# The real program with 16 typed /22s (16,352 hosts, two broadcast periods
# at the pace cap) and a camera in the first, in network namespaces of its
# own: once listed, the camera is asked at every broadcast, not only when
# the long sweep comes round again, so its tile never goes while it
# answers; the ranges' requests keep to 1,000 a second.
set -euo pipefail
source "${KOVIL_LAB:?}/lab.sh"
lab_require_tools Xvfb xdotool import convert
lab_begin KOVIL_APP KOVIL_SIM
PY=/usr/bin/python3
HERE=$(cd "$(dirname "$0")" && pwd)

export XDG_CONFIG_HOME=$LAB_DIR/config
CONF=$XDG_CONFIG_HOME/kovil-discovery/kovil-discovery.conf
mkdir -p "$(dirname "$CONF")"
{
    echo "[TypedAddresses]"
    for i in $(seq 0 15); do echo "$((i + 1))=10.202.$((i * 4)).0/22"; done
} >"$CONF"

lab_bridge
lab_host tool 10.201.0.1/24
lab_router gw 10.201.0.254/24 10.202.0.254/24
lab_host cam 10.202.0.41/24 lan2
lab_route tool 10.202.0.0/16 10.201.0.254
lab_route cam 10.201.0.0/24 10.202.0.254
LOG=$LAB_DIR/cam.log
lab_ns_bg cam "$LAB_DIR/cam.out" "$KOVIL_SIM" --log "$LOG" \
    --camera "ip=10.202.0.41,name=In a long range,location=Far away" >/dev/null
lab_must "the camera listens" lab_wait_for 10 grep -q '^ready' "$LAB_DIR/cam.out"
WIRE=$LAB_DIR/wire.log
lab_ns_bg tool "$WIRE" "$PY" "$HERE/../find/wire_log.py" eth0 40 >/dev/null
lab_must "the capture runs" lab_wait_for 5 grep -q "^ready" "$WIRE"
lab_xvfb

slots() { lab_shot "$LAB_DIR/pane.ppm" root 230x810+0+0 && lab_read slots "$LAB_DIR/pane.ppm" 2; }
STARTED=$(lab_now)
lab_ns_bg_split tool "$LAB_DIR/app.out" "$LAB_DIR/app.err" "$KOVIL_APP" >/dev/null
APP=$LAB_PID
WID=$(lab_wait_window '^Kovil Discovery$' 15) || lab_die "no main window"
lab_check "the camera gets its tile at the first broadcast" \
    lab_wait_for 5 eval '[[ $(slots) == "tile empty" ]]'

# The sweep's next round reaches the camera about 24 s after the first;
# the camera expires 21 s after its last answer.
shown() { [[ $(slots) == "tile empty" ]]; }
left=$(awk -v a="$(lab_now)" -v b="$STARTED" 'BEGIN { printf "%.1f\n", 34 - (a - b) }')
lab_check "the tile stays until 34 s after the start" lab_holds_for "$left" shown
gaps=$("$PY" - "$LOG" <<'PY'
import json, sys
times = [e["time"] for e in map(json.loads, open(sys.argv[1])) if e["event"] == "recv" and e["request"]]
print(" ".join("%.1f" % (b - a) for a, b in zip(times, times[1:])))
PY
)
lab_check "the camera was asked at least every 10 s ($gaps)" \
    "$PY" -c 'import sys; g = [float(x) for x in sys.argv[1:]]; sys.exit(0 if len(g) >= 3 and max(g) <= 10 else 1)' $gaps
lab_close_window "$WID"
lab_check "the program ends when its window is closed" lab_wait_exit "$APP" 10 0
read -r second _ < <("$PY" "$HERE/../find/wire_log.py" --most "$WIRE" 10.202. 1)
lab_check "at most 1,000 range requests in any second ($second)" test "$second" -le 1000
lab_check "nothing on stderr" test ! -s "$LAB_DIR/app.err"
