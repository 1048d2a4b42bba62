#!/usr/bin/env bash
# What the tool reaches beyond one card: the real program in a namespace
# with two cards on two bridges, first like an installer's laptop (no
# default route, no route for 255.255.255.255), then with a default route
# via the first card; a third card plugged in while it runs; a card whose
# sends fail; and cameras behind a router, found by one typed range, after
# a range too large has been refused.
set -euo pipefail
source "${KOVIL_LAB:?}/lab.sh"
lab_require_tools Xvfb xdotool import convert nft
lab_begin KOVIL_APP KOVIL_SIM KOVIL_ARTIFACTS

# N tiles at the top of the pane, the other places empty.
TILES=
tiles_are() {
  local want=$1 i
  lab_shot "$LAB_DIR/pane.ppm" root 230x810+0+0 || return 1
  TILES=$(lab_read slots "$LAB_DIR/pane.ppm") || return 1
  local expected=
  for ((i = 0; i < 6; i++)); do
    if ((i < want)); then expected+="tile "; else expected+="empty "; fi
  done
  [[ "$TILES " == "$expected" ]]
}
# Waits for N tiles; PASS when they came within LIMIT s of START.
tiles_within() {
  local n=$1 limit=$2 start=$3 what=$4 took
  if lab_wait_for 12 tiles_are "$n"; then
    took=$(lab_elapsed "$start" "$(lab_now)")
    lab_check "$what: $n tiles after $took s (at most $limit)" lab_between "$took" 0 0 "$limit"
  else
    lab_fail "$what: no $n tiles (pane: $TILES)"
  fi
}

start_app() {
  START=$(lab_now)
  lab_ns_bg_split tool "$LAB_DIR/app$1.out" "$LAB_DIR/app$1.err" "$KOVIL_APP" >/dev/null
  APP=$LAB_PID
  WID=$(lab_wait_window '^Kovil Discovery$' 10) || lab_die "no main window"
}

close_app() {
  lab_close_window "$WID"
  local closed
  closed=$(lab_now)
  lab_check "$1" lab_wait_exit "$APP" "$2" 0
  echo "exit took $(lab_elapsed "$closed" "$(lab_now)") s"
}

# The tool: eth0 like lab_host makes it, but without its route for the
# limited broadcast, and no broadcast address set; eth1 with one.
lab_bridge lan
lab_bridge lan2
lab_bridge lan3
lab_host tool 10.201.0.1/24 lan
lab_ns_exec tool ip route del 255.255.255.255/32 dev eth0
lab_card tool lan2 eth1 10.202.0.1/24 brd +
lab_host cam11 10.201.0.11/24 lan
lab_host cam21 10.202.0.21/24 lan2
lab_host cam31 10.203.0.31/24 lan3
# Behind a router that forwards unicast and no broadcast.
lab_router gw 10.201.0.254/24 10.204.0.254/24 lan lan4
lab_host cam41 10.204.0.41/24 lan4
lab_host cam42 10.204.0.77/24 lan4
lab_route cam41 10.201.0.0/24 10.204.0.254
lab_route cam42 10.201.0.0/24 10.204.0.254
cams=(11 21 31 41 42)
declare -A ip=([11]=10.201.0.11 [21]=10.202.0.21 [31]=10.203.0.31 [41]=10.204.0.41 [42]=10.204.0.77)
for n in "${cams[@]}"; do
  lab_ns_bg "cam$n" "$LAB_DIR/cam$n.out" "$KOVIL_SIM" --log "$LAB_DIR/cam$n.log" \
    --camera "ip=${ip[$n]},name=Camera $n,location=Reach,serial=KV-REACH-$n" >/dev/null
done
for n in "${cams[@]}"; do
  lab_must "camera ${ip[$n]} is listening" lab_wait_for 10 grep -q '^ready:' "$LAB_DIR/cam$n.out"
done
log() { echo "$LAB_DIR/cam$1.log"; }

lab_xvfb

# ---- the laptop: two cards, no gateway
start_app 1
tiles_within 2 2.5 "$START" "no gateway, two cards"
lab_screenshot "$KOVIL_ARTIFACTS/reach-two-cards.png"
lab_check "the first card's camera got the request at its subnet's broadcast, from 10.201.0.1" \
  lab_read got-from "$(log 11)" "$START" 10.201.0.255 10.201.0.1
lab_check "the second card's camera got it at its subnet's broadcast, from 10.202.0.1" \
  lab_read got-from "$(log 21)" "$START" 10.202.0.255 10.202.0.1
lab_check "with no route 255.255.255.255 reached no camera" \
  lab_read none-to "$(log 11)" "$START" 255.255.255.255
lab_check "nothing reached the cameras behind the router" \
  test "$(lab_read count-since "$(log 41)" 0)$(lab_read count-since "$(log 42)" 0)" == 00
lab_check "no card failed" test "$(grep -c 'not sent' "$LAB_DIR/app1.err")" -eq 0
close_app "closing ends the program within 3 s with status 0" 3

# ---- a default route via the first card
lab_ns_exec tool ip route add default via 10.201.0.254 dev eth0
start_app 2
tiles_within 2 2.5 "$START" "default route via the first card"
lab_check "the first card's camera still gets the request at 255.255.255.255, from 10.201.0.1" \
  lab_read got-from "$(log 11)" "$START" 255.255.255.255 10.201.0.1
lab_check "and at its subnet's broadcast" \
  lab_read got-from "$(log 11)" "$START" 10.201.0.255 10.201.0.1
lab_check "the second card's camera got it at its subnet's broadcast, from 10.202.0.1" \
  lab_read got-from "$(log 21)" "$START" 10.202.0.255 10.202.0.1

# A third card plugged in while the program runs.
plugged=$(lab_now)
lab_card tool lan3 eth2 10.203.0.1/24
# Used from the next broadcast, at most 8 s and a cycle later; its tile
# follows with the panel's next one-second refresh.
tiles_within 3 9.5 "$plugged" "a card plugged in"
lab_check "the card's subnet got the request within one broadcast period" \
  lab_read first-within "$(log 31)" "$plugged" 10.203.0.255 8.2
lab_check "its camera got the request at its subnet's broadcast, from 10.203.0.1" \
  lab_read got-from "$(log 31)" "$plugged" 10.203.0.255 10.203.0.1

# Detect Camera, as acceptance_test.sh drives it.
lab_shot "$LAB_DIR/pane.ppm" root 230x810+0+0
row=$(lab_read button-row "$LAB_DIR/pane.ppm") || lab_die "no button bar"
open_detect() {
  lab_click "$WID" 171 "$row" || return
  DIALOG=$(lab_wait_window '^Manual Camera Detection$' 5) || return
  timeout 5 xdotool windowfocus --sync "$DIALOG"
}
# The message box has the dialog's title: another window of that name.
MESSAGE=
message_shown() {
  local w
  for w in $(xdotool search --onlyvisible --name '^Manual Camera Detection$' 2>/dev/null); do
    [[ $w != "$DIALOG" ]] && MESSAGE=$w && return 0
  done
  return 1
}

lab_must "Detect Camera opens its dialog" open_detect
xdotool type --delay 20 "10.204.0.0/16"
xdotool key Return
refused=$(lab_now)
if lab_wait_for 5 message_shown; then
  lab_pass "a range of 65,536 hosts brings up a message box"
  lab_steady 5 0.5 lab_xwin geometry "$MESSAGE" >/dev/null || true
  lab_screenshot "$KOVIL_ARTIFACTS/reach-refused.png"
  timeout 5 xdotool windowfocus --sync "$MESSAGE" || true
  xdotool key Return
  lab_check "Return closes the message box" lab_wait_for 3 lab_window_gone '^Manual Camera Detection$'
else
  lab_fail "no message box for a range of 65,536 hosts"
fi
lab_check "the refused range added nothing: no request reached the router's cameras" \
  lab_holds_for 1.5 eval \
  'test "$(lab_read count-since "$(log 41)" "$refused")$(lab_read count-since "$(log 42)" "$refused")" == 00'

lab_must "Detect Camera opens its dialog again" open_detect
xdotool type --delay 20 " 10.204.0.0/22 "
xdotool key Return
entered=$(lab_now)
tiles_within 5 2 "$entered" "a range behind the router"
lab_screenshot "$KOVIL_ARTIFACTS/reach-range.png"

# Sends to the second card's subnet now fail, in the tool's namespace.
lab_ns_exec tool nft add table ip kovil_reach
lab_ns_exec tool nft add chain ip kovil_reach out '{ type filter hook output priority 0; }'
lab_ns_exec tool nft add rule ip kovil_reach out ip daddr 10.202.0.255 udp dport 4000 drop
blocked=$(lab_now)
two_broadcasts() { (($(lab_read count-to "$(log 11)" "$blocked" 255.255.255.255) >= 2)); }
lab_must "two more broadcasts" lab_wait_for 20 two_broadcasts
lab_ns_exec tool nft delete table ip kovil_reach
lab_check "the failing card is named once on standard error" \
  test "$(grep -c 'request to 10\.202\.0\.255 on eth1 (10\.202\.0\.1/24) not sent' "$LAB_DIR/app2.err")" -eq 1
echo "standard error: $(cat "$LAB_DIR/app2.err")"
lab_check "the other cards' subnets got their requests meanwhile" \
  lab_read got-from "$(log 11)" "$blocked" 10.201.0.255 10.201.0.1
whole_periods() {
  (($(lab_read count-to "$(log 11)" "$(awk -v t="$entered" 'BEGIN { printf "%.6f", t + 1.5 }')" \
    255.255.255.255) >= 3))
}
lab_must "two whole broadcast periods after the range" lab_wait_for 30 whole_periods
lab_check "camera .41 behind the router: one request per broadcast, from 10.201.0.1" \
  lab_read once-per-broadcast "$(log 41)" 10.204.0.41 10.201.0.1 "$(log 11)" "$entered"
lab_check "camera .77 behind the router: one request per broadcast, from 10.201.0.1" \
  lab_read once-per-broadcast "$(log 42)" 10.204.0.77 10.201.0.1 "$(log 11)" "$entered"

# Closed right after a round begins: .41 is asked in its first cycle of
# 100 hosts, and the 1,022 hosts take 11 cycles.
asked=$(lab_read count-to "$(log 41)" 0 10.204.0.41)
round_began() { (($(lab_read count-to "$(log 41)" 0 10.204.0.41) > asked)); }
lab_must "the next round reached .41" lab_wait_for 10 round_began
close_app "closing during the sweep ends the program within a second with status 0" 1
lab_check "no camera got anything in the second after the program ended" \
  lab_unchanged_for 1 "$(log 11)" "$(log 21)" "$(log 31)" "$(log 41)" "$(log 42)"
