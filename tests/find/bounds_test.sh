#!/usr/bin/env bash
# kovil-find shares the window's bounds, in a network namespace of its own:
# 20,005 simulated cameras answer each request, 20,000 are listed and one
# "full" line is written; ten of them fall silent, and once they are
# forgotten the list says it has room again, once.
set -euo pipefail
source "${KOVIL_LAB:?}/lab.sh"
lab_begin KOVIL_FIND KOVIL_SIM

FULL_LINE="camera list full: new cameras are ignored until some expire"
ROOM_LINE="camera list has room again"

lab_ns_loopback app
# Two simulators on one port: both hear each request.
lab_ns_bg app "$LAB_DIR/many.out" "$KOVIL_SIM" --count 19995 --ip-base 127.1.0.1 >/dev/null
lab_ns_bg app "$LAB_DIR/ten.out" "$KOVIL_SIM" --count 10 --ip-base 127.2.0.1 \
  --silent-after 3 >/dev/null
lab_must "the simulated cameras listen" lab_wait_for 20 eval \
  'grep -q "^ready" "$LAB_DIR/many.out" && grep -q "^ready" "$LAB_DIR/ten.out"'

LINES=$LAB_DIR/watch.jsonl
ERR=$LAB_DIR/watch.err
lab_ns_bg_split app "$LINES" "$ERR" "$KOVIL_FIND" -w -t 32 >/dev/null
pid=$LAB_PID
count() { grep -c "$1" "$2" 2>/dev/null || true; }
full_said() { (($(count "^$FULL_LINE\$" "$ERR") >= 1)); }
room_said() { (($(count "^$ROOM_LINE\$" "$ERR") >= 1)); }
all_added() { (($(count '"event":"added"' "$LINES") >= 20000)); }
lab_check "the full line comes with the first answers" lab_wait_for 10 full_said
lab_check "20,000 cameras are added" lab_wait_for 5 all_added
# Two more rounds of answers, which must add nobody.
only_all() { added=$(count '"event":"added"' "$LINES") && ((added == 20000)); }
if lab_holds_for 2 only_all; then
  lab_pass "20,000 cameras listed, not more ($added)"
else
  lab_fail "20,000 cameras listed, not more ($added)"
fi
# The ten answered for 3 s: forgotten 21 to 23 s after their last answer.
lab_check "room again once the silent ten are forgotten" lab_wait_for 30 room_said
lab_check "kovil-find -w -t 32 ends with exit 0" lab_wait_exit "$pid" 20 0
lab_check "the full line once, then the room line once, and nothing else" \
  test "$(cat "$ERR")" == "$FULL_LINE"$'\n'"$ROOM_LINE"
# Their serials are KV- and their addresses 127.2.0.x in hexadecimal.
lost=$(grep '"event":"lost"' "$LINES" | grep -c '"serial":"KV-7F0200' || true)
lab_check "the ten silent cameras were lost ($lost)" test "$lost" -eq 10
lab_check "nobody else was lost" test "$(count '"event":"lost"' "$LINES")" -eq 10
