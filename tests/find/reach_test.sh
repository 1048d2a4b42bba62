#!/usr/bin/env bash
# What kovil-find reaches, on simulated subnets: the broadcast reaches the
# camera beside it and not the one behind a router; --address, a single
# address or a range, reaches that one too; every request goes again each
# second. On a laptop with two cards and no route for 255.255.255.255, the
# cards' subnet broadcasts reach the cameras on both.
set -euo pipefail
source "${KOVIL_LAB:?}/lab.sh"
lab_begin KOVIL_FIND KOVIL_SIM
lab_require_tools nft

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
  lab_read serials "$OUT"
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
requests() { lab_read request-times "$1"; }
near=$(requests "$NEAR_LOG")
far=$(requests "$FAR_LOG")
# 2.5 s: each destination given asked at 0, 1 and 2 s.
paced() { lab_read paced "$@"; }
lab_check "the camera beside got the limited and the subnet broadcast at 0, 1 and 2 s ($near)" \
  paced "$near" 255.255.255.255:4000 10.201.0.255:4000
lab_check "the camera behind the router got its request at 0, 1 and 2 s ($far)" \
  paced "$far" 10.202.0.11:4000

: >"$FAR_LOG"
got=$(listed -t 1.5 -a 10.202.0.10-12 | paste -sd' ')
lab_check "--address 10.202.0.10-12, a range, reaches it as well ($got)" \
  test "$got" = "KV-FAR KV-NEAR exit 0"
far=$(requests "$FAR_LOG")
lab_check "its host of the range was asked at 0 and 1 s ($far)" \
  eval '[[ $far =~ ^10\.202\.0\.11:4000@0\.0\ 10\.202\.0\.11:4000@(0\.9|1\.0|1\.1)$ ]]'

# The laptop: two cards, no gateway, no route for the limited broadcast; the
# system's broadcast field holds the card's own address (no "brd +").
lab_router laptop 10.203.0.1/24 10.204.0.1/24 lan3 lan4
lab_host left 10.203.0.12/24 lan3
lab_host right 10.204.0.12/24 lan4
LEFT_LOG=$LAB_DIR/left.jsonl
RIGHT_LOG=$LAB_DIR/right.jsonl
lab_ns_bg left "$LAB_DIR/left.out" "$KOVIL_SIM" --log "$LEFT_LOG" \
  --camera "ip=10.203.0.12,name=Left,location=Card one,serial=KV-LEFT" >/dev/null
lab_ns_bg right "$LAB_DIR/right.out" "$KOVIL_SIM" --log "$RIGHT_LOG" \
  --camera "ip=10.204.0.12,name=Right,location=Card two,serial=KV-RIGHT" >/dev/null
lab_must "the laptop's cameras listen" lab_wait_for 10 eval \
  'grep -q "^ready" "$LAB_DIR/left.out" && grep -q "^ready" "$LAB_DIR/right.out"'
status=0
lab_ns_exec laptop "$KOVIL_FIND" -f json -t 1.5 >"$OUT" 2>"$LAB_DIR/err" || status=$?
got=$(lab_read serials "$OUT")
lab_check "the laptop lists the cameras on both cards, exit $status ($got)" \
  test "$got $status" = "KV-LEFT KV-RIGHT 0"
lab_check "no error for the broadcast that cannot go out" test ! -s "$LAB_DIR/err"
left=$(requests "$LEFT_LOG")
right=$(requests "$RIGHT_LOG")
lab_check "each card's subnet broadcast went at 0 and 1 s ($left; $right)" \
  eval '[[ $left =~ ^10\.203\.0\.255:4000@0\.0\ 10\.203\.0\.255:4000@(0\.9|1\.0|1\.1)$ && $right =~ ^10\.204\.0\.255:4000@0\.0\ 10\.204\.0\.255:4000@(0\.9|1\.0|1\.1)$ ]]'

# Sends to the second card's subnet fail: told once on stderr, as the window
# tells it; the other card's camera is still listed.
lab_ns_exec laptop nft add table ip kovil_find
lab_ns_exec laptop nft add chain ip kovil_find out '{ type filter hook output priority 0; }'
lab_ns_exec laptop nft add rule ip kovil_find out ip daddr 10.204.0.255 udp dport 4000 drop
status=0
lab_ns_exec laptop "$KOVIL_FIND" -f json -t 2.5 >"$OUT" 2>"$LAB_DIR/err" || status=$?
lab_ns_exec laptop nft delete table ip kovil_find
got=$(lab_read serials "$OUT")
lab_check "with one card's sends failing, the other's camera is listed, exit $status ($got)" \
  test "$got $status" = "KV-LEFT 0"
lab_check "the failing card is named once on stderr, in three rounds ($(tr '\n' '|' <"$LAB_DIR/err"))" \
  eval '[[ $(wc -l <"$LAB_DIR/err") -eq 1 ]] && grep -q "^request to 10\.204\.0\.255 on eth1 (10\.204\.0\.1/24) not sent" "$LAB_DIR/err"'
