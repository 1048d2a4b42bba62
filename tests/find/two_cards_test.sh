#!/usr/bin/env bash
# kovil-find on a computer with two cards on one subnet, each on a network
# of its own, in network namespaces of its own: the camera behind the
# second card is asked by that card's subnet broadcast and listed, and
# --diagnose tells the truth about each card's request.
set -euo pipefail
source "${KOVIL_LAB:?}/lab.sh"
lab_begin KOVIL_FIND KOVIL_SIM
PY=/usr/bin/python3

lab_bridge lan
lab_bridge lan2
lab_host app 10.206.0.1/24 lan
lab_card app lan2 eth1 10.206.0.2/24 brd +
lab_host cam 10.206.0.20/24 lan2

LOG=$LAB_DIR/cam.jsonl
lab_ns_bg cam "$LAB_DIR/cam.out" "$KOVIL_SIM" --log "$LOG" \
  --camera "ip=10.206.0.20,name=Second,location=Behind eth1,serial=KV-SECOND" >/dev/null
lab_must "the simulated camera listens" lab_wait_for 10 grep -q "^ready" "$LAB_DIR/cam.out"

status=0
lab_ns_exec app "$KOVIL_FIND" -t 2 -f json >"$LAB_DIR/out" 2>"$LAB_DIR/err" || status=$?
got=$("$PY" -c 'import json, sys; print(" ".join(c["serial"] for c in json.load(open(sys.argv[1]))))' \
  "$LAB_DIR/out")
lab_check "the camera behind the second card is listed ($got, exit $status)" \
  test "$got $status" = "KV-SECOND 0"
lab_check "it was asked by the second card's subnet broadcast" \
  grep -q '"dst": *"10.206.0.255:4000"' "$LOG"
lab_check "nothing on stderr" test ! -s "$LAB_DIR/err"

lab_ns_exec app "$KOVIL_FIND" -t 1.5 --diagnose >"$LAB_DIR/diag" 2>&1 || true
lab_check "--diagnose: each card's request sent" eval \
  'grep -qx "  10.206.0.255 on eth0 (10.206.0.1/24): sent" "$LAB_DIR/diag" &&
   grep -qx "  10.206.0.255 on eth1 (10.206.0.2/24): sent" "$LAB_DIR/diag"'
lab_check "--diagnose counts the camera" grep -qx "Cameras listed: 1" "$LAB_DIR/diag"
