#!/usr/bin/env bash
# kovil-find -w against simulated cameras that fall silent, in a network
# namespace of its own: every line a JSON object, written as it happens;
# a camera that falls silent is lost, and one of two addresses falling
# silent is a change, each about 21 seconds after the last answer.
set -euo pipefail
source "${KOVIL_LAB:?}/lab.sh"
lab_begin KOVIL_FIND KOVIL_SIM
PY=/usr/bin/python3
HERE=$(cd "$(dirname "$0")" && pwd)

lab_ns_loopback app
# Two simulators on one port: both hear each request.
STAY_LOG=$LAB_DIR/stay.jsonl
GONE_LOG=$LAB_DIR/gone.jsonl
lab_ns_bg app "$LAB_DIR/stay.out" "$KOVIL_SIM" --log "$STAY_LOG" \
  --camera "ip=127.0.0.11,name=Stays,location=Hall,serial=KV-STAY" \
  --camera "ip=127.0.0.14,name=Two addresses,location=Gate,serial=KV-TWO" >/dev/null
lab_ns_bg app "$LAB_DIR/gone.out" "$KOVIL_SIM" --log "$GONE_LOG" --silent-after 3 \
  --camera "ip=127.0.0.12,name=Goes,location=Yard,serial=KV-GONE" \
  --camera "ip=127.0.0.13,name=Two addresses,location=Gate,serial=KV-TWO" >/dev/null
lab_must "the simulated cameras listen" lab_wait_for 10 eval \
  'grep -q "^ready" "$LAB_DIR/stay.out" && grep -q "^ready" "$LAB_DIR/gone.out"'

LINES=$LAB_DIR/watch.jsonl
started=$EPOCHREALTIME
lab_ns_bg_split app "$LINES" "$LAB_DIR/watch.err" "$KOVIL_FIND" -w -t 31 >/dev/null
pid=$LAB_PID
added() { local n; n=$(grep -c '"event":"added"' "$LINES" 2>/dev/null); ((${n:-0} >= 3)); }
lab_check "the three added lines are there while it runs, each flushed" lab_wait_for 3 added
lab_check "kovil-find -w -t 31 ends after its time with exit 0" lab_wait_exit "$pid" 40 0
lab_check "it took about 31 s ($(lab_elapsed "$started" "$EPOCHREALTIME") s)" \
  lab_between "$EPOCHREALTIME" "$started" 30.9 33
lab_check "nothing on stderr" test ! -s "$LAB_DIR/watch.err"
lab_check "added at once; lost, and one address gone, 21 to 24 s after the last answers" \
  "$PY" "$HERE/find_checks.py" watch "$LINES" "$started" "$STAY_LOG" "$GONE_LOG"
