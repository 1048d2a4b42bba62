#!/usr/bin/env bash
# The Diagnostics dialog of the real program, in a namespace with two cards
# and a camera on the first: the panel's menu opens it, it shows the report,
# Copy puts the report on the clipboard (read back with xclip), the report
# follows what happens while the dialog is open (more answers, a card that
# is pulled out), Escape closes it and Ctrl+D in the panel opens it again.
set -euo pipefail
source "${KOVIL_LAB:?}/lab.sh"
lab_require_tools Xvfb xdotool import convert xclip
lab_begin KOVIL_APP KOVIL_SIM KOVIL_ARTIFACTS
export XDG_CONFIG_HOME=$LAB_DIR/config # no typed addresses from elsewhere

lab_bridge lan
lab_bridge lan2
lab_host tool 10.201.0.1/24 lan
T=$(lab_ns tool)
ip -n "$(lab_ns br-lan2)" link add tool-eth1 type veth peer name eth1 netns "$T"
ip -n "$(lab_ns br-lan2)" link set tool-eth1 master br0 up
ip -n "$T" addr add 10.202.0.1/24 brd + dev eth1
ip -n "$T" link set eth1 up
lab_must "the second card is up" lab_wait_for 5 \
  sh -c 'ip -n "$1" -o link show dev eth1 | grep -q " state UP "' _ "$T"
lab_host cam 10.201.0.11/24 lan
CAM_LOG=$LAB_DIR/cam.jsonl
lab_ns_bg cam "$LAB_DIR/cam.out" "$KOVIL_SIM" --log "$CAM_LOG" \
  --camera "ip=10.201.0.11,name=Hall,location=Floor 1,serial=KV-HALL" >/dev/null
lab_must "the simulated camera listens" lab_wait_for 10 grep -q '^ready' "$LAB_DIR/cam.out"

lab_xvfb
lab_ns_bg_split tool "$LAB_DIR/app.out" "$LAB_DIR/app.err" "$KOVIL_APP" >/dev/null
APP=$LAB_PID
WID=$(lab_wait_window '^Kovil Discovery$' 15) || lab_die "no main window"
xdotool windowfocus --sync "$WID"

clipboard() { timeout 5 xclip -o -selection clipboard 2>/dev/null; }
# xclip serves what it was given until the program takes the clipboard.
printf 'before' >"$LAB_DIR/seed.txt"
lab_bg "$LAB_DIR/xclip.log" xclip -quiet -selection clipboard -i "$LAB_DIR/seed.txt" >/dev/null
lab_must "the clipboard holds the seed" lab_wait_for 5 eval '[[ $(clipboard) == before ]]'

# Copy (the focused button) and the clipboard's text in REPORT.
REPORT=
copy_report() {
  xdotool windowfocus --sync "$DIALOG"
  xdotool key space
  local previous=$REPORT
  lab_wait_for 5 eval '[[ $(clipboard) != before && $(clipboard) != "$previous" ]]' || true
  REPORT=$(clipboard)
}
has_line() { grep -qxF -- "$1" <<<"$REPORT"; }
datagrams() { sed -n 's/^Received: \([0-9]*\) datagrams, .*/\1/p' <<<"$REPORT"; }

# The menu on empty space: Copy All Cameras, Typed Addresses…, Diagnostics….
lab_must "the camera's tile is up" lab_wait_for 10 grep -q '"event": *"reply"' "$CAM_LOG"
lab_click "$WID" 5 500
xdotool click 3
lab_wait_for 3 eval '[[ -n $(lab_xwin popups) ]]' || lab_die "no menu on empty space"
xdotool key Down Down Down Return
if DIALOG=$(lab_wait_window '^Diagnostics$' 5); then
  lab_pass "the menu's Diagnostics… opens the dialog"
else
  lab_die "no Diagnostics dialog"
fi
xdotool windowfocus --sync "$DIALOG"
sleep 1.2 # one refresh at least
lab_shot "$LAB_DIR/dialog.ppm" "$DIALOG"
lab_keep "$LAB_DIR/dialog.ppm" diagnostics-dialog.png
# Text is drawn: a good share of the text area is not its background.
lab_check "the dialog shows text" lab_read text-drawn "$LAB_DIR/dialog.ppm"

copy_report
printf -- '--- the dialog, copied\n%s\n' "$REPORT"
PORT=$(sed -n 's/^Answers must reach UDP port \([0-9]*\) of this computer\.$/\1/p' <<<"$REPORT")
lab_check "Copy put the report on the clipboard (port $PORT)" test -n "$PORT"
lab_check "the camera saw the requests come from that port" \
  grep -q "\"src\": *\"10.201.0.1:$PORT\"" "$CAM_LOG"
lab_check "both cards' broadcasts went" eval \
  'has_line "  10.201.0.255 on eth0 (10.201.0.1/24): sent" &&
   has_line "  10.202.0.255 on eth1 (10.202.0.1/24): sent"'
lab_check "the camera's answers arrived and it is listed" eval \
  '(($(datagrams) > 0)) && has_line "Cameras listed: 1"'
first=$(datagrams)

# While the dialog is open: the second card is pulled out, the camera
# answers the next broadcast.
ip -n "$T" link del eth1
pulled=$(lab_now)
gone() {
  copy_report
  (($(datagrams) > first)) && ! grep -q ' on eth1 ' <<<"$REPORT"
}
if lab_wait_for 12 gone; then
  lab_pass "live: $(lab_elapsed "$pulled" "$(lab_now)") s after the card went it is gone from the report, and more answers ($first, now $(datagrams))"
else
  lab_fail "the report did not follow (was $first datagrams): $REPORT"
fi
lab_check "eth0 is still there" has_line "  10.201.0.255 on eth0 (10.201.0.1/24): sent"
lab_check "the program still runs" kill -0 "$APP"

xdotool key Escape
lab_check "Escape closes the dialog" lab_wait_for 3 lab_window_gone '^Diagnostics$'

# Ctrl+D in the panel.
lab_click "$WID" 5 500
xdotool key ctrl+d
if DIALOG=$(lab_wait_window '^Diagnostics$' 5); then
  lab_pass "Ctrl+D in the panel opens the dialog"
  xdotool windowfocus --sync "$DIALOG"
  xdotool key Escape
  lab_check "and Escape closes it again" lab_wait_for 3 lab_window_gone '^Diagnostics$'
else
  lab_fail "Ctrl+D opened no dialog"
fi

lab_close_window "$WID"
lab_check "the program ends when its window is closed" lab_wait_exit "$APP" 10 0
lab_check "it said nothing on stderr" test ! -s "$LAB_DIR/app.err"
