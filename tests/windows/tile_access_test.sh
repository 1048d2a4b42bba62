#!/usr/bin/env bash
# The tiles as a screen reader finds them on Windows, under wine: another
# process (access_probe.exe) reads the panel with AccessibleObjectFromWindow
# and finds a list with one item per tile, in the order shown, named by the
# label's lines and described by the tooltip's, with the selected tile (and
# only it) selected; the keys' moves reach it as selection and focus
# events, a filter as a reorder, and only the filter's cameras are items;
# the reader can select a tile and open its page; the table view leaves the
# window to the system. Run by
# scripts/windows-test.sh, which provides KOVIL_EXE, KOVIL_ACCESS_PROBE,
# KOVIL_SIM, KOVIL_LAB, KOVIL_ARTIFACTS and WINEPREFIX (an initialised prefix).
set -euo pipefail
source "${KOVIL_LAB:?}/lab.sh"
lab_begin KOVIL_EXE KOVIL_ACCESS_PROBE KOVIL_SIM KOVIL_ARTIFACTS WINEPREFIX
export WINEPREFIX WINEDEBUG=-all
TITLE='^Kovil Discovery$'

# The sockets are made in wine's server: it runs in the namespace alone.
wineserver -k 2>/dev/null || true
wineserver -w
lab_ns_loopback app
lab_on_exit lab_ns_exec app wineserver -k
lab_ns_exec app wineserver --persistent=10 </dev/null >/dev/null 2>&1
lab_xvfb
lab_openbox

# Name order is the reverse of the address order; one location is empty
# and one is not ASCII.
CAMS_LOG=$LAB_DIR/cams.jsonl
lab_ns_bg app "$LAB_DIR/cams.out" "$KOVIL_SIM" --http --log "$CAMS_LOG" \
  --camera "ip=127.0.0.11,name=Car park,location=" \
  --camera "ip=127.0.0.12,name=Boiler house,location=North gate" \
  --camera "ip=127.0.0.13,name=Annex,location=Rez-de-chaussée" >/dev/null
NAMES=("Annex, http://127.0.0.13, Rez-de-chaussée"
  "Boiler house, http://127.0.0.12, North gate"
  "Car park, http://127.0.0.11")
SERIALS=(KV-7F00000D KV-7F00000C KV-7F00000B)
lab_must "simulated cameras listen" lab_wait_for 10 grep -q '^ready' "$LAB_DIR/cams.out"

forget_config() { rm -rf -- "$WINEPREFIX"/drive_c/users/*/AppData/Roaming/kovil-discovery; }
forget_config
lab_on_exit forget_config

APP_ERR=$LAB_DIR/app.err
lab_ns_bg_split app "$LAB_DIR/app.out" "$APP_ERR" env KOVIL_LOG_STDERR=1 wine "$KOVIL_EXE" >/dev/null
APP_PID=$LAB_PID
WID=$(lab_wait_window "$TITLE" 60) || WID=
lab_must "a window titled \"Kovil Discovery\" appears" test -n "$WID"

SHOT=$LAB_DIR/shot
tiles_are() {
  lab_shot "$SHOT.ppm" "$WID" && TILES=$(lab_read slots "$SHOT.ppm" 4 0.98 --gaps) || return
  [[ $TILES == "$1" ]]
}
TILES=
lab_wait_for 15 tiles_are "tile tile tile empty" || true
lab_must "three tiles show (got: $TILES)" test "$TILES" = "tile tile tile empty"

READ=$LAB_DIR/read.txt
read_panel() {
  local status=0
  lab_ns_exec app wine "$KOVIL_ACCESS_PROBE" "Kovil Discovery" >"$READ.raw" 2>"$LAB_DIR/probe.err" || status=$?
  tr -d '\r' <"$READ.raw" >"$READ"
  ((status == 0)) || sed 's/^/  probe: /' "$LAB_DIR/probe.err" >&2
  return $status
}
item() { sed -n "s/^item $1 //p" "$READ"; }
name_of() { item "$1" | sed -n 's/.* name //p'; }
states_of() { item "$1" | cut -d' ' -f2; }
show_read() { sed 's/^/  read: /' "$READ" "$LAB_DIR/probe.err" | head -n 12; }

lab_must "another process reads the panel through AccessibleObjectFromWindow" read_panel
show_read
lab_check "the panel is a list named \"Cameras\" with 3 children" \
  grep -qx 'list list [a-z,]* child-count 3 name Cameras' "$READ"
for i in 1 2 3; do
  want=${NAMES[$((i - 1))]}
  lab_check "child $i is a list item named \"$want\"" \
    eval '[[ $(name_of $i) == "$want" && $(item $i | cut -d" " -f1) == listitem ]]'
  y=$((10 + 110 * (i - 1)))
  lab_check "child $i lies where its tile is drawn (10 $y 210 100 in the panel), and a hit test there gives it" \
    eval '[[ $(item $i) == *" at 10 $y 210 100 hit $i action Open-Page name "* ]]'
  lab_check "child $i is described as its tooltip is, from \"Serial: ${SERIALS[$((i - 1))]}\"" \
    grep -qx "about $i Serial: ${SERIALS[$((i - 1))]}" "$READ"
done
lab_check "no child is selected before a click: $(states_of 1) / $(states_of 2) / $(states_of 3)" \
  eval '! grep -q "^item .*selected" "$READ" && grep -qx "selection none" "$READ"'

# A click on the second tile selects it and gives the list the focus.
lab_click "$WID" 115 $((10 + 110 + 50))
lab_wait_for 5 tiles_are "tile selected tile empty" || true
read_panel || true
show_read
lab_check "after a click on tile 2, child 2 alone is selected and focused ($(states_of 1) / $(states_of 2) / $(states_of 3))" \
  eval '[[ $(states_of 2) == *selected*focused* && $(states_of 1) != *selected* && $(states_of 3) != *selected* ]]'
lab_check "the list's selection and focus are child 2" \
  eval 'grep -qx "selection 2" "$READ" && grep -qx "focus 2" "$READ"'

# The keys' moves are told as they happen, and so is a filter.
EVENTS=$LAB_DIR/events.txt
told() { tr -d '\r' <"$EVENTS" | grep -qx "$1"; }
lab_ns_bg app "$EVENTS" wine "$KOVIL_ACCESS_PROBE" "Kovil Discovery" events 30 >/dev/null
WATCH_PID=$LAB_PID
moved=
if lab_wait_for 10 grep -q '^watching' "$EVENTS"; then
  xdotool key Down
  lab_wait_for 5 tiles_are "tile tile selected empty" || true
  lab_wait_for 5 told "event focus 3" || true
  read_panel && moved=$(states_of 3)
  # Only the cameras a filter keeps are items, from the top.
  xdotool type --delay 30 boil
  lab_wait_for 5 told "event reorder 0" || true
fi
lab_stop "$WATCH_PID" || true
sed 's/^/  events: /' "$EVENTS" | tr -d '\r' | head -n 10
lab_check "Down moves the selection to tile 3, told as selection and focus events of child 3" \
  eval 'told "event selection 3" && told "event focus 3"'
lab_check "child 3 is then the one selected ($moved)" eval '[[ $moved == *selected* ]]'
lab_check "the filter that changes the items is told as a reorder of the list" told "event reorder 0"
lab_wait_for 5 tiles_are "tile empty empty empty" || true
read_panel || true
show_read
lab_check "with \"boil\" typed, the list holds one child, \"${NAMES[1]}\", in the first place" \
  eval 'grep -q "child-count 1 " "$READ" && [[ $(name_of 1) == "${NAMES[1]}" && $(item 1) == *" at 10 10 210 100 "* ]]'
xdotool key Escape
lab_wait_for 5 tiles_are "tile tile tile empty" || true
read_panel || true
lab_check "Escape gives all three back" grep -q "child-count 3 " "$READ"

# What a reader does: select a tile, and open a tile's page as a click does.
act() { lab_ns_exec app wine "$KOVIL_ACCESS_PROBE" "Kovil Discovery" "$@" 2>&1 | tr -d '\r'; }
lab_check "a reader selects child 1 ($(act select 1))" \
  eval 'lab_wait_for 5 tiles_are "selected tile tile empty"'
read_panel || true
lab_check "child 1 is then selected and focused ($(states_of 1))" \
  eval '[[ $(states_of 1) == *selected*focused* ]]'
lab_keep "$SHOT.ppm" wine-tile-access.png
http_gets() { lab_read get-addresses "$CAMS_LOG"; }
before=$(http_gets | wc -l)
lab_check "a reader opens child 3 ($(act open 3)): its tile is selected" \
  eval 'lab_wait_for 5 tiles_are "tile tile selected empty"'
lab_wait_for 5 eval '(($(http_gets | wc -l) > before))' || true
got=$(http_gets | tail -n +$((before + 1)) | sort -u | paste -sd' ')
lab_check "and its page, at 127.0.0.11, was asked for (got: ${got:-none})" test "$got" = 127.0.0.11

# The table is a window of the system's own: the panel is no list of tiles then.
xdotool key ctrl+t
lab_wait_for 10 eval 'read_panel && ! grep -q "^list list" "$READ"' || true
show_read
lab_check "in the table view the panel is the system's window, not the tiles' list" \
  eval 'grep -q "^list " "$READ" && ! grep -q "^list list" "$READ"'
xdotool key ctrl+t
lab_wait_for 10 eval 'read_panel && grep -q "^list list" "$READ"' || true
lab_check "back in the tiles view, the list again holds 3 children" grep -q "^list list .* child-count 3 " "$READ"

# Scrolled: the items lie where the tiles are drawn now, and the ones
# scrolled away say so. Eight more cameras sort between the others.
lab_ns_bg app "$LAB_DIR/more.out" "$KOVIL_SIM" --count 8 --ip-base 127.0.2.1 >/dev/null
lab_wait_for 30 eval 'read_panel && grep -q "child-count 11 " "$READ"' || true
lab_check "eight more cameras make 11 children" grep -q "^list list .* child-count 11 " "$READ"
y_of() { item "$1" | sed -n 's/.* at [0-9-]* \([0-9-]*\) .*/\1/p'; }
# The scroll range follows the new tiles at the next sweep, within a
# second: until then End has nowhere to scroll to.
scrolled_to_end() {
  xdotool key End
  read_panel && [[ $(states_of 11) == *selected* && $(y_of 1) -lt 0 ]]
}
lab_wait_for 5 scrolled_to_end || true
show_read
lab_check "End selects the last tile, \"${NAMES[2]}\", which is on screen where a hit test finds it" \
  eval '[[ $(name_of 11) == "${NAMES[2]}" && $(states_of 11) == *selected* && $(states_of 11) != *offscreen* && $(item 11) == *" hit 11 "* ]]'
lab_check "the first tile is scrolled away: offscreen, above the panel (y $(y_of 1)), and 1100 px above the last ($(y_of 11))" \
  eval '[[ $(states_of 1) == *offscreen* && $(y_of 1) -lt 0 && $(($(y_of 11) - $(y_of 1))) -eq 1100 ]]'

lab_close_window "$WID"
lab_check "closing the window ends the program with status 0" lab_wait_exit "$APP_PID" 15 0
lab_check "nothing was logged on stderr" test ! -s "$APP_ERR"
[[ -s $APP_ERR ]] && sed 's/^/  stderr: /' "$APP_ERR" | head -n 10
exit 0
