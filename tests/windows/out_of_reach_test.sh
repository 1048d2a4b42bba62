#!/usr/bin/env bash
# kovil-find.exe under wine on a simulated wire: Winsock's WSARecvMsg names
# the card each answer came in on, so a camera on its factory address in
# another subnet is listed with that card and "other subnet", and the
# camera beside the tool with the card and no problem. Run by
# scripts/windows-test.sh, which provides KOVIL_EXE, KOVIL_SIM, KOVIL_LAB
# and WINEPREFIX.
set -euo pipefail
source "${KOVIL_LAB:?}/lab.sh"
lab_begin KOVIL_EXE KOVIL_SIM WINEPREFIX
export WINEPREFIX WINEDEBUG=-all
FIND_EXE=$(dirname "$KOVIL_EXE")/kovil-find.exe
lab_must "kovil-find.exe was built ($FIND_EXE)" test -f "$FIND_EXE"

lab_bridge lan
lab_host app 10.201.0.1/24 lan
for card in all eth0; do
  lab_ns_exec app sysctl -q -w "net.ipv4.conf.$card.rp_filter=0"
done
lab_host near 10.201.0.12/24 lan
lab_foreign_host foreign 192.168.0.90/24 lan
# Wine makes the program's sockets in its server: the one of this prefix
# runs inside the tool's namespace, started there first.
wineserver -k 2>/dev/null || true
wineserver -w
lab_on_exit lab_ns_exec app wineserver -k
lab_ns_exec app wineserver --persistent=10 </dev/null >/dev/null 2>&1

lab_ns_bg near "$LAB_DIR/near.out" "$KOVIL_SIM" \
  --camera "ip=10.201.0.12,name=Near,location=Same subnet,serial=KV-NEAR" >/dev/null
lab_ns_bg foreign "$LAB_DIR/foreign.out" "$KOVIL_SIM" \
  --camera "ip=192.168.0.90,name=New,location=Factory address,serial=KV-0001" >/dev/null
listening() { grep -q "^ready" "$LAB_DIR/near.out" && grep -q "^ready" "$LAB_DIR/foreign.out"; }
lab_must "the simulated cameras listen" lab_wait_for 10 listening

OUT=$LAB_DIR/out
status=0
lab_ns_exec app timeout 60 wine "$FIND_EXE" -f json -t 2 >"$OUT" 2>"$LAB_DIR/err" || status=$?
got=$(/usr/bin/python3 -c '
import json, sys
for c in json.load(open(sys.argv[1])):
    print("%s=%s:%s" % (c["serial"], c["card"], ",".join(c["problems"])))' "$OUT" | paste -sd' ')
echo "listed: $got"
lab_check "the arrival card is read: each camera names it, and the foreign one is other subnet, exit $status ($got)" \
  eval '((status == 0)) && [[ $got =~ ^KV-NEAR=([^:]+):\ KV-0001=([^:]+):other\ subnet$ && ${BASH_REMATCH[1]} != None && ${BASH_REMATCH[1]} == "${BASH_REMATCH[2]}" ]]'
