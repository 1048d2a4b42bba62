#!/usr/bin/env bash
# Cameras that answer but cannot be reached, in the window: a factory
# address from another subnet, two cameras on one address and a link-local
# camera on the tool's wire carry a mark in their tile's top-right corner
# and a longer tooltip; opening one shows the local page that says what to
# do, and its Open Anyway loads the camera's page; the camera beside the
# tool has no mark and opens its page as before. Diagnostics gives a hint
# for each.
set -euo pipefail
source "${KOVIL_LAB:?}/lab.sh"
lab_require_tools Xvfb xdotool import convert xclip
lab_begin KOVIL_APP KOVIL_SIM KOVIL_ARTIFACTS

lab_bridge lan
lab_host tool 10.201.0.1/24 lan
for card in all eth0; do
  lab_ns_exec tool sysctl -q -w "net.ipv4.conf.$card.rp_filter=0"
done
lab_host near 10.201.0.12/24 lan
lab_host twins 10.201.0.20/24 lan
lab_foreign_host foreign 192.168.0.90/24 lan
lab_foreign_host linklocal 169.254.7.9/16 lan

# Tiles in name order: 0 Near, 1 Foreign, 2 and 3 the twins, 4 link-local.
lab_ns_bg near "$LAB_DIR/near.out" "$KOVIL_SIM" --http --log "$LAB_DIR/near.log" \
  --camera "ip=10.201.0.12,name=A Near,location=Same subnet,serial=KV-NEAR" >/dev/null
lab_ns_bg twins "$LAB_DIR/twins.out" "$KOVIL_SIM" --http --log "$LAB_DIR/twins.log" \
  --camera "ip=10.201.0.20,name=C Twin,location=One,serial=KV-TWIN-1" \
  --camera "ip=10.201.0.20,name=C Twin,location=Two,serial=KV-TWIN-2" >/dev/null
lab_ns_bg foreign "$LAB_DIR/foreign.out" "$KOVIL_SIM" \
  --camera "ip=192.168.0.90,name=B Foreign,location=Factory address,serial=KV-0001" >/dev/null
lab_ns_bg linklocal "$LAB_DIR/linklocal.out" "$KOVIL_SIM" \
  --camera "ip=169.254.7.9,name=D Bare,location=No DHCP,serial=KV-LL" >/dev/null
listening() {
  local ns
  for ns in near twins foreign linklocal; do
    grep -q "^ready" "$LAB_DIR/$ns.out" || return 1
  done
}
lab_must "the simulated cameras listen" lab_wait_for 10 listening

lab_xvfb
lab_ns_bg_split tool "$LAB_DIR/app.out" "$LAB_DIR/app.err" "$KOVIL_APP" >/dev/null
W=$(lab_wait_window '^Kovil Discovery$' 10) || lab_die "no main window"

y_of() { echo $((10 + $1 * 110 + 50)); }
five_tiles() {
  lab_shot "$LAB_DIR/pane.ppm" root 230x810+0+0 || return 1
  [[ $(lab_read slots "$LAB_DIR/pane.ppm" | paste -sd' ') == "tile tile tile tile tile empty" ]]
}
lab_must "five tiles" lab_wait_for 10 five_tiles

# Inside the mark's triangle, left of its "!".
marked() { # SHOT TILE
  lab_region_is "$1" 203 $((10 + $2 * 110 + 15)) 2 2 255 176 0 0.75
}
marks() {
  lab_shot "$LAB_DIR/pane.ppm" root 230x810+0+0 || return 1
  marked "$LAB_DIR/pane.ppm" 1 && marked "$LAB_DIR/pane.ppm" 2 &&
    marked "$LAB_DIR/pane.ppm" 3 && marked "$LAB_DIR/pane.ppm" 4
}
# The twins hold their address together once both answered again, at the
# next broadcast, 8 s on.
lab_check "the foreign, the twin and the link-local tiles carry the mark" lab_wait_for 10 marks
lab_check "the camera beside the tool carries none" \
  lab_region_is "$LAB_DIR/pane.ppm" 202 $((10 + 15)) 3 3 96 96 96
lab_screenshot "$KOVIL_ARTIFACTS/out-of-reach-tiles.png"

# The tooltip of a marked tile has a line more than that of a plain one.
popups() { lab_xwin popups; }
tip_height() { # TILE
  xdotool mousemove --sync --window "$W" 60 "$(y_of "$1")"
  xdotool mousemove --window "$W" 61 "$(($(y_of "$1") + 1))"
  lab_wait_for 5 eval '[[ -n $(popups) ]]' || return 1
  local first
  first() { popups | head -1; }
  lab_steady 5 0.5 first >"$LAB_DIR/tip.geometry"
  read -r _ _ _ h <"$LAB_DIR/tip.geometry"
  echo "$h"
}
plain=$(tip_height 0) || lab_die "no tooltip on the plain tile"
xdotool mousemove --sync --window "$W" 600 700
lab_wait_for 5 eval '[[ -z $(popups) ]]' || true
foreign=$(tip_height 1) || lab_die "no tooltip on the foreign tile"
read -r x y w h <"$LAB_DIR/tip.geometry"
timeout 20 import -window root -crop "${w}x$h+$x+$y" +repage \
  "$KOVIL_ARTIFACTS/out-of-reach-tooltip.png"
lab_check "the foreign tile's tooltip is taller by its line ($foreign > $plain px)" \
  test "$foreign" -gt "$plain"
xdotool mousemove --sync --window "$W" 600 700

page_asked() { grep -q '"event": *"http"' "$1"; }
# A twin: the local page instead of a page that may be the other camera's.
: >"$LAB_DIR/twins.log"
xdotool mousemove --sync --window "$W" 60 "$(y_of 2)" click 1
lab_check "opening a twin asks for no page" lab_holds_for 2 eval '! page_asked "$LAB_DIR/twins.log"'
lab_screenshot "$KOVIL_ARTIFACTS/out-of-reach-twin-page.png"
# Open Anyway, the page's one link, from the keyboard.
xdotool mousemove --sync --window "$W" 700 700 click 1
xdotool key Tab Return
lab_check "Open Anyway loads the twin's page" lab_wait_for 5 page_asked "$LAB_DIR/twins.log"

xdotool mousemove --sync --window "$W" 60 "$(y_of 1)" click 1
sleep 1.5
lab_screenshot "$KOVIL_ARTIFACTS/out-of-reach-foreign-page.png"

: >"$LAB_DIR/near.log"
xdotool mousemove --sync --window "$W" 60 "$(y_of 0)" click 1
lab_check "the camera beside the tool opens its page as before" \
  lab_wait_for 5 page_asked "$LAB_DIR/near.log"

# Diagnostics, copied with its Copy button, the one focused.
clipboard() { timeout 5 xclip -o -selection clipboard 2>/dev/null; }
printf 'before' >"$LAB_DIR/seed.txt"
lab_bg "$LAB_DIR/xclip.log" xclip -quiet -selection clipboard -i "$LAB_DIR/seed.txt" >/dev/null
lab_must "the clipboard holds the seed" lab_wait_for 5 eval '[[ $(clipboard) == before ]]'
xdotool mousemove --sync --window "$W" 100 "$(y_of 5)" click 1
xdotool key ctrl+d
DIALOG=$(lab_wait_window '^Diagnostics$' 5) || lab_die "no Diagnostics dialog"
xdotool windowfocus --sync "$DIALOG"
sleep 1.2
xdotool key space
lab_wait_for 5 eval '[[ $(clipboard) != before ]]' || true
clipboard >"$LAB_DIR/report.txt"
lab_check "Diagnostics names the foreign camera, its card and what to do" grep -qF \
  "KV-0001 (192.168.0.90) answered on eth0 but is outside its network 10.201.0.0/24: give eth0 an address in 192.168.0.0/24 or change the camera's address" "$LAB_DIR/report.txt"
lab_check "and the address the twins claim" grep -qF \
  "10.201.0.20 is claimed by 2 cameras: KV-TWIN-1, KV-TWIN-2" "$LAB_DIR/report.txt"
lab_check "and the link-local camera" grep -qF "KV-LL (169.254.7.9) answered on eth0 with a link-local address" "$LAB_DIR/report.txt"
xdotool key Escape
lab_wait_for 3 lab_window_gone '^Diagnostics$' || true

# The table view says the same in its Note column, with the card.
xdotool mousemove --sync --window "$W" 100 "$(y_of 0)" click 1
xdotool key ctrl+t
sleep 1.5
lab_shot "$LAB_DIR/table.ppm" "$W"
lab_keep "$LAB_DIR/table.ppm" out-of-reach-table.png
lab_check "the table view shows, white, beside the tiles' width" \
  lab_region_is "$LAB_DIR/table.ppm" 300 400 20 20 255 255 255 0.9
xdotool key ctrl+t
sleep 0.5

lab_close_window "$W"
