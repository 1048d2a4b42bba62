#!/usr/bin/env bash
# kovil-find with long typed ranges, in network namespaces of its own: the
# hosts of ranges go at most 100 a tenth of a second, as the window sends
# them, and when -t ends the run before every host was asked, stderr says
# how many were and the -t that would ask them all.
set -euo pipefail
source "${KOVIL_LAB:?}/lab.sh"
lab_begin KOVIL_FIND
PY=/usr/bin/python3
HERE=$(cd "$(dirname "$0")" && pwd)

# The ranges lie behind a gateway that forwards nothing: what app sends to
# them leaves its card and goes no further.
lab_bridge lan
lab_host app 10.203.0.1/24 lan
lab_host gw 10.203.0.254/24 lan
lab_route app 10.204.0.0/16 10.203.0.254

WIRE=$LAB_DIR/wire.log
lab_ns_bg app "$WIRE" "$PY" "$HERE/wire_log.py" eth0 4 >/dev/null
capture=$LAB_PID
lab_must "the capture runs" lab_wait_for 5 grep -q "^ready" "$WIRE"

# Twenty /22s: 20,440 hosts, about twenty seconds at the cap.
ranges=()
for i in $(seq 0 19); do ranges+=(-a "10.204.$((i * 4)).0/22"); done
started=$EPOCHREALTIME
status=0
lab_ns_exec app "$KOVIL_FIND" -t 2 -f json "${ranges[@]}" >"$LAB_DIR/out" 2>"$LAB_DIR/err" || status=$?
took=$(lab_elapsed "$started" "$EPOCHREALTIME")
lab_check "kovil-find -t 2 ends after about 2 s ($took s) with exit 1, no camera" \
  eval '[[ $status == 1 ]] && lab_between "$EPOCHREALTIME" "$started" 1.9 3'
lab_must "the capture ends by itself" lab_wait_exit "$capture" 6 0

read -r second distinct < <("$PY" "$HERE/wire_log.py" --most "$WIRE" 10.204. 1)
read -r tenth _ < <("$PY" "$HERE/wire_log.py" --most "$WIRE" 10.204. 0.1)
lab_check "at most 1,000 range requests in any second ($second)" test "$second" -le 1000
lab_check "at most 200 in any tenth of a second ($tenth)" test "$tenth" -le 200
lab_check "and the sweep went on at that pace (over 1,500 hosts asked: $distinct)" \
  test "$distinct" -gt 1500

line=$(cat "$LAB_DIR/err")
lab_check "stderr says how many hosts were asked and the -t to ask all ($line)" \
  "$PY" -c '
import re, sys
m = re.fullmatch(r"kovil-find: (\d+) of the 20440 hosts of the typed ranges were asked; "
                 r"-t 22 would ask them all\n", sys.argv[1] + "\n")
sys.exit(0 if m and abs(int(m.group(1)) - int(sys.argv[2])) <= 5 else 1)' "$line" "$distinct"
lab_check "stdout holds the empty listing" test "$(cat "$LAB_DIR/out")" = "[]"
