#!/usr/bin/env bash
# What kovil-find reaches, on simulated subnets joined by a router: the
# broadcast reaches the camera beside it and not the one behind the router;
# --address reaches that one too; every request goes again each second.
set -euo pipefail
source "${KOVIL_LAB:?}/lab.sh"
lab_begin KOVIL_FIND KOVIL_SIM
PY=/usr/bin/python3

lab_bridge lan
lab_host app 10.201.0.1/24 lan
lab_host near 10.201.0.12/24 lan
lab_router router 10.201.0.254/24 10.202.0.254/24 lan lan2
lab_host far 10.202.0.11/24 lan2
lab_route app 10.202.0.0/24 10.201.0.254
lab_route far 10.201.0.0/24 10.202.0.254

NEAR_LOG=$LAB_DIR/near.jsonl
FAR_LOG=$LAB_DIR/far.jsonl
lab_ns_bg near "$LAB_DIR/near.out" "$KOVIL_SIM" --log "$NEAR_LOG" \
  --camera "ip=10.201.0.12,name=Near,location=Same subnet,serial=KV-NEAR" >/dev/null
lab_ns_bg far "$LAB_DIR/far.out" "$KOVIL_SIM" --log "$FAR_LOG" \
  --camera "ip=10.202.0.11,name=Far,location=Behind the router,serial=KV-FAR" >/dev/null
lab_must "the simulated cameras listen" lab_wait_for 10 eval \
  'grep -q "^ready" "$LAB_DIR/near.out" && grep -q "^ready" "$LAB_DIR/far.out"'

OUT=$LAB_DIR/out
# Prints the serials listed, in order, then the exit status.
listed() {
  local status=0
  lab_ns_exec app "$KOVIL_FIND" -f json "$@" >"$OUT" 2>"$LAB_DIR/err" || status=$?
  "$PY" -c 'import json, sys; print(" ".join(c["serial"] for c in json.load(open(sys.argv[1]))))' "$OUT"
  echo "exit $status"
}

got=$(listed -t 1 | paste -sd' ')
lab_check "the broadcast reaches the camera beside, not the one behind the router ($got)" \
  test "$got" = "KV-NEAR exit 0"

: >"$NEAR_LOG"
: >"$FAR_LOG"
got=$(listed -t 2.5 -a 10.202.0.11 | paste -sd' ')
lab_check "--address 10.202.0.11 reaches the camera behind the router ($got)" \
  test "$got" = "KV-FAR KV-NEAR exit 0"
lab_check "nothing on stderr" test ! -s "$LAB_DIR/err"

# Requests the cameras got in that run: the destination and the seconds
# from the first.
requests() {
  "$PY" - "$1" <<'PY'
import json, sys
got = [e for e in map(json.loads, open(sys.argv[1])) if e["event"] == "recv" and e["request"]]
print(" ".join("%s@%.1f" % (e["dst"], e["time"] - got[0]["time"]) for e in got))
PY
}
near=$(requests "$NEAR_LOG")
far=$(requests "$FAR_LOG")
# 2.5 s: requests at 0, 1 and 2 s.
paced() {
  "$PY" - "$1" "$2" <<'PY'
import sys
got = sys.argv[1].split()
want = sys.argv[2]
ok = len(got) == 3 and all(g.split("@")[0] == want for g in got) and all(
    abs(float(g.split("@")[1]) - i) < 0.2 for i, g in enumerate(got))
sys.exit(0 if ok else 1)
PY
}
lab_check "the camera beside got the broadcast at 0, 1 and 2 s ($near)" \
  paced "$near" 255.255.255.255:4000
lab_check "the camera behind the router got its request at 0, 1 and 2 s ($far)" \
  paced "$far" 10.202.0.11:4000
