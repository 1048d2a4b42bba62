#!/usr/bin/env bash
# kovil-find --diagnose in the faults a user meets, each in namespaces of its
# own on one bridge: a laptop on a camera switch with no default route (the
# limited broadcast fails, the card's goes), a firewall in the tool's
# namespace that drops the cameras' answers, and a host that answers with
# what is no camera's answer, a few datagrams and then a flood from nine
# addresses. The text reports go to $KOVIL_ARTIFACTS (or the log).
set -euo pipefail
source "${KOVIL_LAB:?}/lab.sh"
lab_begin KOVIL_FIND KOVIL_SIM
lab_require_tools nft
REPORTS=${KOVIL_ARTIFACTS:-$LAB_DIR}
mkdir -p "$REPORTS"

# A JSON diagnosis holds: each check is one line of Python over `d`, the
# report, and `x`, an extra JSON file if given as @FILE. Prints what failed.
check() { lab_read holds "$@"; }

lab_bridge lan
lab_host cam 10.201.0.11/24
CAM_LOG=$LAB_DIR/cam.jsonl
lab_ns_bg cam "$LAB_DIR/cam.out" "$KOVIL_SIM" --log "$CAM_LOG" \
  --camera "ip=10.201.0.11,name=Hall,location=Floor 1,serial=KV-HALL" >/dev/null
lab_must "the simulated camera listens" lab_wait_for 10 grep -q '^ready' "$LAB_DIR/cam.out"

# diagnose NS NAME ARGS...: the text and the JSON report of one run each,
# in $REPORTS/NAME.txt and $LAB_DIR/NAME.json; both runs' stderr to NAME.err.
diagnose() {
  local ns=$1 name=$2
  shift 2
  lab_ns_exec "$ns" timeout 30 "$KOVIL_FIND" --diagnose -f json "$@" \
    >"$LAB_DIR/$name.json" 2>"$LAB_DIR/$name.err" || true
  lab_ns_exec "$ns" timeout 30 "$KOVIL_FIND" --diagnose "$@" \
    >"$REPORTS/$name.txt" 2>>"$LAB_DIR/$name.err" || true
  printf -- '--- kovil-find --diagnose %s (%s)\n' "$*" "$name"
  cat "$REPORTS/$name.txt"
}

# 1. No default route and no route for 255.255.255.255: an installer's
# laptop on a camera switch.
lab_host laptop 10.201.0.1/24
ip -n "$(lab_ns laptop)" route del 255.255.255.255/32 dev eth0
diagnose laptop no-route -t 2
J=$LAB_DIR/no-route.json
lab_check "no route: the limited broadcast failed with the unreachable error" check "$J" \
  'd["limited_broadcast"] == {"sent": False, "error": "Network is unreachable"}'
lab_check "no route: the one card's broadcast was sent" check "$J" \
  'd["interfaces"] == [{"name": "eth0", "address": "10.201.0.1", "prefix": 24,
                        "broadcast": "10.201.0.255", "sent": True, "error": None}]'
lab_check "no route: the hint says the cards were used directly" check "$J" \
  '"no default route: cards used directly" in d["hints"]'
lab_check "no route: the camera answered through the card" check "$J" \
  'd["cameras"] == 1 and d["received"]["answers"] >= 1' \
  'not any(h.startswith("no answer") for h in d["hints"])'
lab_check "no route: the text report says so too" \
  grep -qx '  no default route: cards used directly' "$REPORTS/no-route.txt"

# 2. A firewall in the tool's namespace drops every datagram from port 4000:
# the requests go, the camera answers, nothing arrives.
lab_host walled 10.201.0.2/24
W=$(lab_ns walled)
ip netns exec "$W" nft add table inet t
ip netns exec "$W" nft add chain inet t in '{ type filter hook input priority 0; }'
ip netns exec "$W" nft add rule inet t in udp sport 4000 drop
: >"$CAM_LOG"
diagnose walled firewall -t 2
J=$LAB_DIR/firewall.json
lab_check "firewall: the requests were sent" check "$J" \
  'd["limited_broadcast"]["sent"] and all(i["sent"] for i in d["interfaces"])' \
  'len(d["interfaces"]) == 1'
lab_check "firewall: nothing was received, no camera listed" check "$J" \
  'd["received"]["datagrams"] == 0 and d["cameras"] == 0'
# The camera got requests from the JSON run's port and answered them.
ports() { lab_read answered-ports "$CAM_LOG" 10.201.0.2; }
got=$(ports)
PORT=$(lab_read field "$J" port)
lab_check "firewall: the camera answered requests from port $PORT (answered from: $got)" \
  eval '[[ " $got " == *" $PORT "* ]]'
lab_check "firewall: the hint names that port" check "$J" \
  '("no answer on port %d: a firewall may block UDP answers to this port, or no camera is on '\
'these networks; cameras on other subnets need -a with their address or range" '\
'% d["port"]) in d["hints"]'
lab_check "firewall: the text report gives its own port in the hint" eval \
  'port=$(sed -n "s/^Answers must reach UDP port \([0-9]*\) of this computer\.$/\1/p" "$REPORTS/firewall.txt");
   [[ -n $port ]] && grep -q "^  no answer on port $port: a firewall" "$REPORTS/firewall.txt"'

# 3. A host that answers with junk, once a few datagrams from one address,
# then a flood from nine.
lab_host junk 10.201.0.50/24
JNS=$(lab_ns junk)
sources=10.201.0.50
for n in 51 52 53 54 55 56 57 58; do
  ip -n "$JNS" addr add "10.201.0.$n/24" dev eth0
  sources+=,10.201.0.$n
done
lab_host tool 10.201.0.3/24
# junk_run COUNT SOURCES NAME SECONDS [ARG...]: one run of kovil-find
# against a new junk sender, its output in $LAB_DIR/NAME.out. The sender
# answers the first request with COUNT rounds of datagrams that are no
# camera's answer, from SOURCES in turn, and writes what each reason of the
# report must show to NAME-expected.json.
junk_run() {
  local pid
  pid=$(lab_ns_bg junk "$LAB_DIR/$3-junk.out" /usr/bin/python3 "$KOVIL_LAB/junk_sender.py" "$1" "$2" \
    "$LAB_DIR/$3-expected.json")
  lab_must "$3: the junk sender listens" lab_wait_for 10 grep -q '^ready' "$LAB_DIR/$3-junk.out"
  lab_ns_exec tool timeout 30 "$KOVIL_FIND" --diagnose -t "$4" "${@:5}" \
    >"$LAB_DIR/$3.out" 2>"$LAB_DIR/$3.err" || true
  lab_wait_exit "$pid" 10
  cat "$LAB_DIR/$3-junk.out"
}
junk_run 3 10.201.0.50 junk-text 2
cp "$LAB_DIR/junk-text.out" "$REPORTS/junk.txt"
printf -- '--- kovil-find --diagnose -t 2 (junk)\n'
cat "$REPORTS/junk.txt"
junk_run 3 10.201.0.50 junk 2 -f json
J=$LAB_DIR/junk.out
lab_check "junk: three of each reason, all from 10.201.0.50" check "$J" \
  'all(d["received"]["rejected"][r] == {"count": 3, "sources": ["10.201.0.50"]}
       for r in ("empty", "not JSON", "not an object", "no ip"))' \
  'd["received"]["rejected"]["registry full"] == {"count": 0, "sources": []}'
lab_check "junk: the camera's answers are counted apart" check "$J" \
  'd["received"]["answers"] >= 1 and d["cameras"] == 1' \
  'd["received"]["datagrams"] == d["received"]["answers"] + 12'
lab_check "junk: the hint names the host" check "$J" \
  '"12 datagrams from 10.201.0.50 were not camera answers" in d["hints"]'

junk_run 2500 "$sources" flood 4 -f json
J=$LAB_DIR/flood.out
lab_check "flood: each reason's count is exact (2,500) and keeps the latest 8 senders" check "$J" \
  "@$LAB_DIR/flood-expected.json" \
  'all(d["received"]["rejected"][r] == x[r] for r in x)' \
  'all(x[r]["count"] == 2500 and len(x[r]["sources"]) == 8 for r in x)'
lab_check "flood: 10,000 rejected besides the camera's answers" check "$J" \
  'd["received"]["datagrams"] - d["received"]["answers"] == 10000'
echo "--- kovil-find --diagnose -f json -t 4 (flood, rejections and hints)"
lab_read rejections "$J"
