#!/usr/bin/env bash
# kovil-find with a range on its card's own subnet, where no host answers
# ARP, in network namespaces of its own: the card's subnet broadcast asks
# those hosts, so none is asked one by one (no ARP request for them, no
# full send buffer), the broadcasts keep their second, the run its time,
# and --diagnose says which broadcast asked the range.
set -euo pipefail
source "${KOVIL_LAB:?}/lab.sh"
lab_begin KOVIL_FIND
PY=/usr/bin/python3
HERE=$(cd "$(dirname "$0")" && pwd)

lab_bridge lan
lab_host app 10.205.0.1/22 lan

WIRE=$LAB_DIR/wire.log
lab_ns_bg app "$WIRE" "$PY" "$HERE/wire_log.py" eth0 5 >/dev/null
capture=$LAB_PID
lab_must "the capture runs" lab_wait_for 5 grep -q "^ready" "$WIRE"

started=$EPOCHREALTIME
status=0
lab_ns_exec app "$KOVIL_FIND" -t 3 --diagnose -a 10.205.0.0/22 >"$LAB_DIR/out" 2>"$LAB_DIR/err" ||
  status=$?
took=$(lab_elapsed "$started" "$EPOCHREALTIME")
lab_check "kovil-find -t 3 ends after about 3 s ($took s) with exit 1, no camera" \
  eval '[[ $status == 1 ]] && lab_between "$EPOCHREALTIME" "$started" 2.9 3.6'
lab_must "the capture ends by itself" lab_wait_exit "$capture" 6 0

arps=$(grep -c " arp 10.205." "$WIRE" || true)
unicasts=$(grep " udp 10.205." "$WIRE" | grep -vc " udp 10.205.3.255$" || true)
subnet=$(grep -c " udp 10.205.3.255$" "$WIRE" || true)
lab_check "no host of the range is asked one by one ($unicasts requests, $arps ARP requests)" \
  test "$unicasts" -eq 0 -a "$arps" -eq 0
lab_check "the subnet broadcast went at 0, 1 and 2 s ($subnet)" test "$subnet" -eq 3
lab_check "--diagnose says the subnet broadcast asks the range" \
  grep -qx "  typed 10.205.0.0/22: asked by eth0's subnet broadcast" "$LAB_DIR/out"
lab_check "and that the subnet broadcast was sent" \
  grep -qx "  10.205.3.255 on eth0 (10.205.0.1/22): sent" "$LAB_DIR/out"
lab_check "nothing on stderr" test ! -s "$LAB_DIR/err"
