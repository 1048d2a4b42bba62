#!/usr/bin/env bash
# The Windows program under wine, in a private network namespace with Xvfb
# and openbox: the window, its size and icon, three simulated cameras whose
# tiles appear in name order, selecting a tile, a typed camera address, the
# About box, and closing. Run by scripts/windows-test.sh, which provides:
#   KOVIL_EXE (the .exe), KOVIL_WINPROBE (winprobe.exe), KOVIL_SIM,
#   KOVIL_LAB, KOVIL_ARTIFACTS, WINEPREFIX (an initialised prefix)
# wine paints no web page here (no wine-gecko): that part is not checked.
set -euo pipefail
source "${KOVIL_LAB:?}/lab.sh"
lab_begin KOVIL_EXE KOVIL_WINPROBE KOVIL_SIM KOVIL_ARTIFACTS WINEPREFIX
export WINEPREFIX WINEDEBUG=-all
ICON_PNG=$(cd "$(dirname "$0")/../../app/resources" && pwd)/app_icon_32.png
TITLE='^Kovil Discovery$'

# Wine makes the program's sockets in its server: a server of this prefix
# left running outside the namespace would put them on the machine's own
# network. Neither command starts a server.
wineserver -k 2>/dev/null || true
wineserver -w
lab_ns_loopback app
# The prefix's server and services run in the namespace; ending the server
# ends them, before the namespace goes.
lab_on_exit lab_ns_exec app wineserver -k
# Started here first, so every wine process below talks to this one.
lab_ns_exec app wineserver --persistent=10 </dev/null >/dev/null 2>&1
wineserver_inside() {
  local pid
  for pid in $(ip netns pids "$(lab_ns app)"); do
    [[ $(cat "/proc/$pid/comm" 2>/dev/null) == wineserver* ]] && return 0
  done
  return 1
}
lab_must "wine's server, which makes the sockets, runs inside the namespace" wineserver_inside
lab_xvfb
lab_openbox

# Name order is the reverse of the address order.
CAMS_LOG=$LAB_DIR/cams.jsonl
TYPED_LOG=$LAB_DIR/typed.jsonl
lab_ns_bg app "$LAB_DIR/cams.out" "$KOVIL_SIM" --http --log "$CAMS_LOG" \
  --camera "ip=127.0.0.11,name=Car park,location=Level -1" \
  --camera "ip=127.0.0.12,name=Boiler house,location=North gate" \
  --camera "ip=127.0.0.13,name=Annex,location=Ground floor" >/dev/null
ORDER=(127.0.0.13 127.0.0.12 127.0.0.11)
# Bound to its address, it hears no broadcast: only what is sent to it.
lab_ns_bg app "$LAB_DIR/typed.out" "$KOVIL_SIM" --bind 127.0.0.14 --log "$TYPED_LOG" \
  --camera "ip=127.0.0.14,name=Typed in,location=Far away" >/dev/null
lab_must "simulated cameras listen" lab_wait_for 10 eval \
  'grep -q "^ready" "$LAB_DIR/cams.out" && grep -q "^ready" "$LAB_DIR/typed.out"'

# The program lists itself for the IE back end's IE11 mode; the prefix is
# kept between runs, so the value left by an earlier one goes first.
EMULATION='HKCU\Software\Microsoft\Internet Explorer\Main\FeatureControl\FEATURE_BROWSER_EMULATION'
EXE_NAME=${KOVIL_EXE##*/}
lab_ns_exec app wine reg delete "$EMULATION" /v "$EXE_NAME" /f >/dev/null 2>&1 || true
# Typed addresses are kept in %APPDATA%; none from an earlier run, none left.
forget_typed() { rm -rf -- "$WINEPREFIX"/drive_c/users/*/AppData/Roaming/kovil-discovery; }
forget_typed
lab_on_exit forget_typed

APP_OUT=$LAB_DIR/app.out
APP_ERR=$LAB_DIR/app.err
started=$(lab_now)
lab_ns_bg_split app "$APP_OUT" "$APP_ERR" env KOVIL_LOG_STDERR=1 wine "$KOVIL_EXE" >/dev/null
APP_PID=$LAB_PID
WID=$(lab_wait_window "$TITLE" 60) || WID=
took=$(lab_elapsed "$started" "$(lab_now)")
lab_must "a window titled \"Kovil Discovery\" appears ($(printf %.1f "$took") s after launch)" test -n "$WID"

emulation() { lab_ns_exec app wine reg query "$EMULATION" /v "$EXE_NAME" 2>/dev/null | tr -d '\r'; }
lab_check "the IE back end is set to IE11 mode: $EXE_NAME = 11001 under FEATURE_BROWSER_EMULATION" \
  eval '[[ $(emulation) =~ REG_DWORD[[:space:]]+0x2af9 ]]'

probe() { lab_ns_exec app wine "$KOVIL_WINPROBE" "$1" 2>/dev/null | tr -d '\r'; }
field() { sed -n "s/^$1 //p" <<<"$2"; }
WIN=$(probe "Kovil Discovery") || WIN=
lab_wait_for 5 eval '[[ -n $(lab_geometry_field "$WID" frame) ]]' || true
read -r CW CH <<<"$(lab_geometry_field "$WID" size)"
read -r FL FR FT FB <<<"$(lab_geometry_field "$WID" frame)"
# Windows counts its own borders and caption in the 1440 x 810; under
# openbox wine leaves those out, the X window is the client area and
# openbox frames it with a border and title bar of its own.
lab_check "Windows' outer size is 1440 x 810 (client $(field client "$WIN"))" \
  test "$(field outer "$WIN")" = "1440 810"
lab_check "the X window is that client area, ${CW} x ${CH}; with openbox's frame ($FL $FR $FT $FB) it is $((CW + FL + FR)) x $((CH + FT + FB)) on screen" \
  test "$(field client "$WIN")" = "$CW $CH"
ICON=$(lab_xwin icon "$WID" "$ICON_PNG" 2>&1) && ok=1 || ok=
lab_check "the window's icon is the program's ($ICON)" test -n "$ok"

# Shot of the client area, window-relative.
SHOT=$LAB_DIR/shot
tiles_are() {
  lab_shot "$SHOT.ppm" "$WID" && TILES=$(lab_read slots "$SHOT.ppm" 4 0.98 --gaps) || return
  [[ $TILES == "$1" ]]
}
TILES=
lab_wait_for 10 tiles_are "tile tile tile empty" || true
lab_keep "$SHOT.ppm" wine-tiles.png
lab_check "three tiles of (96,96,96) on (32,32,32), then room (got: $TILES)" \
  test "$TILES" = "tile tile tile empty"
lab_check "the pane's background is (32,32,32) from the tiles down to the bar" \
  eval 'lab_region_is "$SHOT.ppm" 0 340 230 $((CH - 340 - 60)) 32 32 32 >/dev/null'
# Three answers make about 70 bytes, far less than a buffer's worth.
answers() { (($(grep -c '^recvfrom returned [1-9]' "$APP_OUT") >= 3)); }
lab_check "stdout, a file here, shows the three answers' receive lines while the program runs" \
  lab_wait_for 2 answers
BAR=$(lab_read button-bar "$SHOT.ppm" 2>&1) && ok=1 || ok=
lab_check "the bar of (0,102,153) at the pane's foot holds the two buttons ($BAR)" test -n "$ok"
read -r _ _ BUTTON_Y <<<"$BAR"
: "${BUTTON_Y:=$((CH - 15))}"
PAGE=$(lab_region "$SHOT.ppm" 230 0 $((CW - 230)) "$CH") || PAGE="not measured"
echo "NOTE: not checked: the web page. wine has no wine-gecko here, so the IE" \
  "back end draws nothing (the area right of the pane is $PAGE, colour and share)."

# The IE back end still fetches the page, which tells the tiles apart.
http_gets() { lab_read get-addresses "$CAMS_LOG"; }
for i in 0 1 2; do
  before=$(http_gets | wc -l)
  lab_click "$WID" 115 $((10 + 110 * i + 50))
  want=(tile tile tile empty)
  want[$i]=selected
  lab_wait_for 5 tiles_are "${want[*]}" || true
  lab_check "a click on tile $((i + 1)) selects it, (160,160,160), the rest stay (got: $TILES)" \
    test "$TILES" = "${want[*]}"
  if ((i == 0)); then lab_keep "$SHOT.ppm" wine-selected.png; fi
  lab_wait_for 5 eval '(($(http_gets | wc -l) > before))' || true
  got=$(http_gets | tail -n +$((before + 1)) | sort -u | paste -sd' ')
  lab_check "tile $((i + 1)) is the camera at ${ORDER[$i]}: its page was asked for (got: ${got:-none})" \
    test "$got" = "${ORDER[$i]}"
done

# Detect Camera: the typed address gets the request straight.
lab_click "$WID" 171 "$BUTTON_Y"
DIALOG=$(lab_wait_window '^Manual Camera Detection$' 10) || DIALOG=
lab_must "Detect Camera opens the \"Manual Camera Detection\" dialog" test -n "$DIALOG"
timeout 5 xdotool windowfocus --sync "$DIALOG" || true
xdotool type --delay 20 127.0.0.14
lab_screenshot "$KOVIL_ARTIFACTS/wine-detect-camera.png"
entered=$(lab_now)
xdotool key Return
lab_check "Return closes the dialog" \
  lab_wait_for 5 lab_window_gone '^Manual Camera Detection$'
lab_wait_for 5 tiles_are "tile tile selected tile" || true
lab_check "the typed camera's tile comes fourth, after Car park (got: $TILES)" \
  test "$TILES" = "tile tile selected tile"
# Four seconds from the entry: the three-second count has room to start late.
four_seconds_on() { lab_between "$(lab_now)" "$entered" 4 1e9; }
lab_wait_for 6 four_seconds_on || true
RATE=$(lab_read unicasts "$TYPED_LOG" 127.0.0.14:4000 --since="$entered" 2>&1) && ok=1 || ok=
lab_check "127.0.0.14 receives the request about ten times a second ($RATE)" test -n "$ok"

# About: exact title, and Windows' outer width.
lab_click "$WID" 58 "$BUTTON_Y"
ABOUT=$(lab_wait_window '^About $' 10) || ABOUT=
# A box with a wrong title would still block the main window: close it.
[[ -n $ABOUT ]] || ! xdotool search --onlyvisible --name '^About' >/dev/null || xdotool key Return
lab_check "About opens a dialog titled exactly \"About \" on X" \
  eval '[[ -n $ABOUT && $(xprop -id "$ABOUT" _NET_WM_NAME) == "_NET_WM_NAME(UTF8_STRING) = \"About \"" ]]'
DLG=$(probe "About ") || DLG=
lab_check "Windows finds the window by that exact title; its outer width is 428 (outer $(field outer "$DLG"), client $(field client "$DLG"))" \
  eval '[[ $(field outer "$DLG") == "428 "* ]]'
if [[ -n $ABOUT ]]; then
  lab_screenshot "$KOVIL_ARTIFACTS/wine-about.png"
  read -r AW _ <<<"$(lab_geometry_field "$ABOUT" size)"
  lab_check "the About dialog's X window is Windows' client area, $AW px wide" \
    test "$AW" = "$(field client "$DLG" | cut -d' ' -f1)"
  xdotool key Return
  lab_check "Return (OK) closes the About dialog" \
    lab_wait_for 5 lab_window_gone '^About $'
fi

lab_close_window "$WID"
lab_check "closing the window (WM_DELETE_WINDOW) ends the program with status 0" \
  lab_wait_exit "$APP_PID" 15 0
lab_check "nothing was logged on stderr (no message box would have opened)" \
  test ! -s "$APP_ERR"
[[ -s $APP_ERR ]] && sed 's/^/  stderr: /' "$APP_ERR" | head -n 10
exit 0
