#!/usr/bin/env bash
# kovil-find --diagnose where its hints once said what was not so, each in
# namespaces of its own: a card with a /32 address and a default route
# through it (a card is up, and it has no subnet broadcast), cameras on
# loopback only (this computer's own addresses), two overlapping typed
# ranges (each reports its own sends, named as typed), a card named with an
# ESC and a byte that is no UTF-8 (escaped in text, U+FFFD in JSON), and an
# answer with an empty "ip" (counted, and from where). The hints name -a,
# kovil-find's way to ask an address.
set -euo pipefail
source "${KOVIL_LAB:?}/lab.sh"
lab_begin KOVIL_FIND KOVIL_SIM
PY=/usr/bin/python3
export LC_ALL=C.UTF-8

# check REPORT CHECK...: each CHECK a line of Python over `d`, the JSON
# report, read as strict UTF-8; prints what does not hold.
check() {
  "$PY" - "$@" <<'PY'
import json, sys
text = open(sys.argv[1], "rb").read().decode("utf-8")  # strict: fails on a raw 0xFF
d = json.loads(text)
bad = [c for c in sys.argv[2:] if not eval(c)]
for c in bad:
    print("does not hold: " + c, file=sys.stderr)
if bad:
    print(text, file=sys.stderr)
sys.exit(1 if bad else 0)
PY
}

# diagnose NS NAME ARGS...: the JSON report in $LAB_DIR/NAME.json and the
# text one in NAME.txt, one run each.
diagnose() {
  local ns=$1 name=$2
  shift 2
  lab_ns_exec "$ns" timeout 30 "$KOVIL_FIND" --diagnose -f json "$@" \
    >"$LAB_DIR/$name.json" 2>"$LAB_DIR/$name.err" || true
  lab_ns_exec "$ns" timeout 30 "$KOVIL_FIND" --diagnose "$@" \
    >"$LAB_DIR/$name.txt" 2>>"$LAB_DIR/$name.err" || true
  printf -- '--- kovil-find --diagnose %s (%s)\n' "$*" "$name"
  cat "$LAB_DIR/$name.txt"
}

# 1. A tunnel-like card: 10.203.0.1/32 and the default route through it;
# the camera's network routes that address back on its link.
lab_bridge lan
lab_host cam 10.201.0.11/24
ip -n "$(lab_ns cam)" route add 10.203.0.1/32 dev eth0
lab_ns_bg cam "$LAB_DIR/cam.out" "$KOVIL_SIM" \
  --camera "ip=10.201.0.11,name=Hall,location=Floor 1,serial=KV-HALL" >/dev/null
lab_must "the simulated camera listens" lab_wait_for 10 grep -q '^ready' "$LAB_DIR/cam.out"
lab_ns_new tool
lab_card tool lan eth0 10.203.0.1/32
ip -n "$(lab_ns tool)" route add default dev eth0
diagnose tool narrow -t 2
J=$LAB_DIR/narrow.json
lab_check "/32: the camera answered and is listed" check "$J" \
  'd["cameras"] == 1 and d["received"]["answers"] >= 1'
lab_check "/32: the card is listed with no subnet broadcast" check "$J" \
  'd["no_broadcast_interfaces"] == [{"name": "eth0", "address": "10.203.0.1", "prefix": 32}]' \
  'd["interfaces"] == []'
lab_check "/32: its hint, and no \"no network card is up\"" check "$J" \
  '"card eth0 (10.203.0.1/32) has no subnet broadcast: cameras behind it need -a with their '\
'address or range" in d["hints"]' \
  'not any("no network card is up" in h for h in d["hints"])'
lab_check "/32: the text report lists the card" \
  grep -qx '  eth0 (10.203.0.1/32): no subnet broadcast' "$LAB_DIR/narrow.txt"

# 2. Two overlapping ranges, routed to the camera's host, which drops what
# it does not serve (one neighbour to find, so no send has to wait).
ip -n "$(lab_ns tool)" route add 10.9.0.0/24 via 10.201.0.11 dev eth0 onlink
diagnose tool ranges -t 2 -a 10.9.0.0/24 -a 10.9.0.10-20
lab_check "ranges: each is named as typed and reports its own sends" check "$LAB_DIR/ranges.json" \
  '[t["entry"] for t in d["typed"]] == ["10.9.0.0/24", "10.9.0.10-20"]' \
  'all(t["sent"] for t in d["typed"])'
lab_check "ranges: neither reads \"not tried yet\"" eval '! grep -q "not tried yet" "$LAB_DIR/ranges.txt"'

# 3. Cameras on this computer's own addresses only, no card at all; then
# with nobody answering, the hint names -a.
lab_ns_loopback own
CONFIG=$LAB_DIR/own.json
"$PY" - "$CONFIG" <<'PY'
import json, sys
json.dump([{"ip": "127.0.0.11", "Name": "Demo", "serial": "KV-DEMO"},
           {"ip": "127.0.0.21", "raw": '{"ip":"","Name":"Ghost","serial":"KV-GHOST"}'}],
          open(sys.argv[1], "w"))
PY
lab_ns_bg own "$LAB_DIR/own.out" "$KOVIL_SIM" --config "$CONFIG" >/dev/null
lab_must "the demo cameras listen" lab_wait_for 10 grep -q '^ready' "$LAB_DIR/own.out"
diagnose own own -t 2
J=$LAB_DIR/own.json
lab_check "own addresses: said so, in place of \"no network card is up\"" check "$J" \
  '"cameras answered from only this computer'"'"'s own addresses: no network card is up" in d["hints"]' \
  '"no network card is up" not in d["hints"]'
lab_check "empty ip: counted and its sender named" check "$J" \
  'any(__import__("re").fullmatch(r"\d+ answers? from 127\.0\.0\.21 came with an empty \"ip\": '\
'a camera without an address cannot be reached", h) for h in d["hints"])'
lab_ns_loopback silent
diagnose silent silent -t 1
lab_check "no answer: the hint names -a, not the window's Detect Camera" check "$LAB_DIR/silent.json" \
  'any(h.endswith("cameras on other subnets need -a with their address or range") for h in d["hints"])' \
  'not any("Detect Camera" in h for h in d["hints"])'

# 4. A card named with an ESC sequence and a byte that is no UTF-8.
lab_ns_new odd
lab_card odd lan eth0 10.201.0.5/24
ip -n "$(lab_ns odd)" link set eth0 down
ip -n "$(lab_ns odd)" link set eth0 name $'e\e[2J\xff'
ip -n "$(lab_ns odd)" link set $'e\e[2J\xff' up
lab_must "the card took the name" eval 'ip -n "$(lab_ns odd)" -o link | grep -q "e.\[2J"'
diagnose odd odd -t 1.5
lab_check "odd name: valid UTF-8 JSON, the name with U+FFFD" check "$LAB_DIR/odd.json" \
  'd["interfaces"][0]["name"] == "e\x1b[2J\ufffd"'
lab_check "odd name: no raw ESC and no byte 0xFF in the text report" "$PY" -c '
import sys
data = open(sys.argv[1], "rb").read()
sys.exit(0 if data and b"\x1b" not in data and b"\xff" not in data else 1)' "$LAB_DIR/odd.txt"
lab_check "odd name: shown escaped" grep -qF '10.201.0.255 on e\x1b[2J' "$LAB_DIR/odd.txt"
