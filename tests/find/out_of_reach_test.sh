#!/usr/bin/env bash
# Cameras that answer but cannot be reached, with kovil-find on a simulated
# wire: a factory address from another subnet, a link-local camera and two
# cameras claiming one address are named with the card they answered on
# and their problems; the camera beside the tool and the one behind a
# router, asked by its address, have none. With the reverse-path filter
# strict, the foreign camera's answers never arrive, and --diagnose says why.
set -euo pipefail
source "${KOVIL_LAB:?}/lab.sh"
lab_begin KOVIL_FIND KOVIL_SIM

lab_bridge lan
lab_host app 10.201.0.1/24 lan
lab_host near 10.201.0.12/24 lan
lab_host twins 10.201.0.20/24 lan
# On the tool's wire in other subnets, answering on-link.
lab_foreign_host foreign 192.168.0.90/24 lan
lab_foreign_host linklocal 169.254.7.9/16 lan
lab_router router 10.201.0.254/24 10.202.0.254/24 lan lan2
lab_host far 10.202.0.11/24 lan2
lab_route app 10.202.0.0/24 10.201.0.254
lab_route far 10.201.0.0/24 10.202.0.254
for card in all eth0; do
  lab_ns_exec app sysctl -q -w "net.ipv4.conf.$card.rp_filter=0"
done

camera() { # NAMESPACE CAMERA...
  local ns=$1
  shift
  local args=()
  for c in "$@"; do args+=(--camera "$c"); done
  lab_ns_bg "$ns" "$LAB_DIR/$ns.out" "$KOVIL_SIM" "${args[@]}" >/dev/null
}
camera near "ip=10.201.0.12,name=Near,location=Same subnet,serial=KV-NEAR"
camera twins "ip=10.201.0.20,name=Twin,location=One,serial=KV-TWIN-1" \
  "ip=10.201.0.20,name=Twin,location=Two,serial=KV-TWIN-2"
camera foreign "ip=192.168.0.90,name=New,location=Factory address,serial=KV-0001"
camera linklocal "ip=169.254.7.9,name=Bare,location=No DHCP,serial=KV-LL"
camera far "ip=10.202.0.11,name=Far,location=Behind the router,serial=KV-FAR"
listening() {
  local ns
  for ns in near twins foreign linklocal far; do
    grep -q "^ready" "$LAB_DIR/$ns.out" || return 1
  done
}
lab_must "the simulated cameras listen" lab_wait_for 10 listening

OUT=$LAB_DIR/out
# serial=card:problem,problem for each camera listed, in order.
verdicts() {
  python3 -c '
import json, sys
for c in json.load(open(sys.argv[1])):
    print("%s=%s:%s" % (c["serial"], c["card"], ",".join(c["problems"])))' "$1" | paste -sd' '
}

status=0
lab_ns_exec app "$KOVIL_FIND" -f json -t 1.5 -a 10.202.0.11 >"$OUT" 2>"$LAB_DIR/err" || status=$?
got=$(verdicts "$OUT")
lab_check "each camera's card and problems, exit $status ($got)" test "$got $status" = \
  "KV-LL=eth0:link-local KV-FAR=eth0: KV-NEAR=eth0: KV-0001=eth0:other subnet KV-TWIN-1=eth0:address conflict KV-TWIN-2=eth0:address conflict 0"
lab_check "nothing on stderr" test ! -s "$LAB_DIR/err"

lab_ns_exec app "$KOVIL_FIND" -t 1.5 >"$OUT" 2>"$LAB_DIR/err" || true
lab_check "the table's last column says why in words ($(head -1 "$OUT"))" eval \
  'head -1 "$OUT" | grep -q "  SERIAL  *NOTE$" &&
   grep -q "^New .*KV-0001  *outside eth0'"'"'s network 10.201.0.0/24: its page cannot be reached from here$" "$OUT" &&
   grep -q "KV-TWIN-1  *address 10.201.0.20 also claimed by KV-TWIN-2$" "$OUT" &&
   grep -q "KV-NEAR$" "$OUT"'

lab_ns_exec app "$KOVIL_FIND" -w -t 1.5 >"$OUT" 2>"$LAB_DIR/err" || true
lab_check "a watch event carries the card and the problems" \
  grep -q '"serial":"KV-0001",.*"card":"eth0","problems":\["other subnet"\]}$' "$OUT"

lab_ns_exec app "$KOVIL_FIND" --diagnose -t 1.5 >"$OUT" 2>"$LAB_DIR/err" || true
lab_check "--diagnose gives a hint for the foreign camera" grep -qF \
  "KV-0001 (192.168.0.90) answered on eth0 but is outside its network 10.201.0.0/24: give eth0 an address in 192.168.0.0/24 or change the camera's address" "$OUT"
lab_check "and one for the address two cameras claim" grep -qF \
  "10.201.0.20 is claimed by 2 cameras: KV-TWIN-1, KV-TWIN-2" "$OUT"
lab_check "and no reverse-path filter hint while it is off" eval '! grep -q "reverse-path" "$OUT"'

# Strict: the route back to 192.168.0.90 does not leave by eth0 (there is
# none), so the kernel drops its answers before the socket sees them.
lab_ns_exec app sysctl -q -w net.ipv4.conf.eth0.rp_filter=1
lab_ns_exec app "$KOVIL_FIND" --diagnose -t 1.5 >"$OUT" 2>"$LAB_DIR/err" || true
lab_check "with rp_filter 1 the foreign camera is not heard" eval '! grep -q "KV-0001" "$OUT"'
lab_check "and --diagnose says how to let its answers in" grep -qF \
  "eth0 has the reverse-path filter strict (rp_filter 1): an answer whose route back does not leave by eth0, such as one from a camera in another subnet, is dropped before it reaches this tool; to let such answers in: sudo sysctl -w net.ipv4.conf.all.rp_filter=0 net.ipv4.conf.eth0.rp_filter=0" "$OUT"
lab_ns_exec app sysctl -q -w net.ipv4.conf.eth0.rp_filter=0
