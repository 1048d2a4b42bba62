#!/usr/bin/env bash
# Kovil Discovery as a user meets it: three simulated cameras on the tool's
# subnet and a fourth behind a router, found by typing its address; the
# camera pages, the About box, a camera that falls silent, and closing.
set -euo pipefail
source "${KOVIL_LAB:?}/lab.sh"
lab_begin KOVIL_APP KOVIL_SIM KOVIL_ARTIFACTS

shoot() { lab_shot "$1" root 1440x810+0+0; }
slots_are() {
  local got
  shoot "$LAB_DIR/shot.ppm" && got=$(lab_read slots "$LAB_DIR/shot.ppm") || return 1
  SLOTS=$got
  [[ $got =~ $1 ]]
}
page() { shoot "$LAB_DIR/page.ppm" && lab_read page-shows "$LAB_DIR/page.ppm" "$KOVIL_SIM" "$1" 2>"$LAB_DIR/page.err"; }
# Shows the camera page of SERIAL within 5 s; says what it saw if not.
shows_page() {
  if lab_wait_for 5 page "$2"; then lab_pass "$1"; else lab_fail "$1: $(cat "$LAB_DIR/page.err")"; fi
}

tool=10.201.0.1
lab_bridge
lab_host tool $tool/24
for n in 11 12 13; do lab_host "cam$n" "10.201.0.$n/24"; done
# The fourth camera sits on another subnet; the router forwards unicast
# but no broadcast.
lab_router gw 10.201.0.254/24 10.202.0.254/24
lab_host cam14 10.202.0.14/24 lan2
lab_route tool 10.202.0.0/24 10.201.0.254
lab_route cam14 10.201.0.0/24 10.202.0.254

# Name and location order is the reverse of the address order, and the
# fourth camera comes first. Serials give well apart page colours. cam12
# falls silent after answering the first one or two broadcasts.
declare -A ip=([11]=10.201.0.11 [12]=10.201.0.12 [13]=10.201.0.13 [14]=10.202.0.14)
declare -A serial=([11]=KV-ACC-11A [12]=KV-ACC-12A [13]=KV-ACC-13D [14]=KV-ACC-14G)
declare -A camera=(
  [11]="name=Stairwell,location=Block C"
  [12]="name=Gate,location=West"
  [13]="name=Gate,location=East"
  [14]="name=Archive,location=Basement, Room 2")
declare -A extra=([11]="" [12]="--silent-after 12" [13]="" [14]="")
cams=(11 12 13 14)
logs=()
for n in "${cams[@]}"; do
  # shellcheck disable=SC2086 # extra holds whole options
  lab_ns_bg "cam$n" "$LAB_DIR/cam$n.out" "$KOVIL_SIM" --http --log "$LAB_DIR/cam$n.log" \
    --camera "ip=${ip[$n]},${camera[$n]},serial=${serial[$n]}" ${extra[$n]} >/dev/null
  logs+=("$LAB_DIR/cam$n.log")
done
for n in "${cams[@]}"; do
  lab_must "camera ${ip[$n]} is listening" lab_wait_for 10 grep -q '^ready:' "$LAB_DIR/cam$n.out"
done

lab_xvfb
start=$(lab_now)
lab_ns_bg_split tool "$LAB_DIR/app.out" "$LAB_DIR/app.err" "$KOVIL_APP" >/dev/null
app=$LAB_PID
wid=$(lab_wait_window '^Kovil Discovery$' 10) || lab_die "no main window"
lab_must "the main window sits at 0,0" lab_geometry_has "$wid" "pos 0 0"

SLOTS=
if lab_wait_for 5 slots_are '^tile tile tile empty empty empty$'; then
  took=$(lab_elapsed "$start" "$(lab_now)")
  lab_check "three tiles after ${took} s (at most 2.5)" lab_between "$took" 0 0 2.5
else
  lab_die "three tiles did not appear (pane: $SLOTS)"
fi
row=$(lab_read button-row "$LAB_DIR/shot.ppm") || lab_die "no button bar"
detect_at=(171 "$row") about_at=(58 "$row")

# Opens the Detect Camera dialog and gives it the keyboard, as a window
# manager would; sets DIALOG, DIALOG_W and DIALOG_H.
open_detect() {
  lab_click "$wid" "${detect_at[@]}" || return
  local d size
  d=$(lab_wait_window '^Manual Camera Detection$' 5) || return
  timeout 5 xdotool windowfocus --sync "$d" || return
  size=$(lab_geometry_field "$d" size)
  read -r DIALOG_W DIALOG_H <<<"$size"
  DIALOG=$d
}
# The dialog's buttons: Cancel, then OK at its bottom right.
click_in_dialog() { lab_click "$DIALOG" "$(($DIALOG_W - $1))" "$(($DIALOG_H - 30))"; }
gone_detect() { lab_wait_for 3 lab_window_gone '^Manual Camera Detection$'; }

lab_must "Detect Camera opens its dialog" open_detect
xdotool type --delay 20 "${ip[14]}"
click_in_dialog 158
lab_check "Cancel closes the dialog" gone_detect
lab_must "Detect Camera opens its dialog again" open_detect
click_in_dialog 68
lab_check "OK with an empty field closes the dialog" gone_detect
# Nothing can reach the fourth camera but a request typed in: one a cycle
# would arrive meanwhile.
lab_check "neither Cancel nor an empty OK nor the broadcast reached the camera behind the router" \
  lab_holds_for 1 eval 'test "$(lab_read count "${logs[3]}")" -eq 0'

lab_must "Detect Camera opens its dialog a third time" open_detect
xdotool type --delay 20 "${ip[14]}"
shoot "$LAB_DIR/detect.ppm"
lab_keep "$LAB_DIR/detect.ppm" detect-camera.png
pressed=$(lab_now)
xdotool key Return
# GTK holds an activated button down for 250 ms before it counts as clicked.
lab_check "Return in the address field closes the dialog" gone_detect
entered=$(lab_now)
if lab_wait_for 4 slots_are '^tile tile tile tile empty empty$'; then
  lab_pass "the fourth camera's tile appeared $(lab_elapsed "$entered" "$(lab_now)") s after the entry"
else
  lab_fail "no fourth tile after the entry (pane: $SLOTS)"
fi
three_more() { lab_between "$(lab_now)" "$entered" 3.8 1e9; }
lab_wait_for 5 three_more
lab_check "the typed address gets the request straight, 8 to 12 a second" \
  lab_read unicasts "${logs[3]}" "${ip[14]}:4000" --src="$tool" --pressed="$pressed" --entered="$entered"

# Clicks tile INDEX (from 0) and checks that camera N's page opens there:
# its colour, and one GET / on N's address and on no other.
opens_page() {
  local i=$1 n=$2 m got others=
  local -A gets_before=()
  for m in "${cams[@]}"; do gets_before[$m]=$(lab_read gets "$LAB_DIR/cam$m.log"); done
  lab_click "$wid" 115 $((10 + 110 * i + 50))
  shows_page "tile $((i + 1)) shows the page of ${serial[$n]} (its colour)" "${serial[$n]}"
  for m in "${cams[@]}"; do
    got=$(lab_read gets "$LAB_DIR/cam$m.log")
    if [[ $m == "$n" ]]; then
      lab_check "tile $((i + 1)) loaded http://${ip[$n]} (one GET / there)" test "$got" -eq $((gets_before[$m] + 1))
    elif ((got != gets_before[$m])); then
      others+=" ${ip[$m]}"
    fi
  done
  lab_check "tile $((i + 1)) asked no other camera for a page" test -z "$others"
}

# Tiles in name and location order, the reverse of the address order.
order=(14 13 12 11)
for i in "${!order[@]}"; do
  opens_page "$i" "${order[$i]}"
  expect=$(for j in 0 1 2 3; do if ((j == i)); then printf 'selected '; else printf 'tile '; fi; done)
  lab_check "tile $((i + 1)) alone is selected" slots_are "^${expect}empty empty$"
done
lab_keep "$LAB_DIR/page.ppm" tool-with-tiles.png
convert "$LAB_DIR/page.ppm" -crop 1210x810+230+0 +repage "$KOVIL_ARTIFACTS/camera-page.png"

lab_click "$wid" "${about_at[@]}"
about=$(lab_wait_window '^About $' 5) || lab_die "no About dialog"
lab_check "the About title is \"About \" with its trailing space" test "$(xdotool getwindowname "$about")" == "About "
geometry=$(lab_xwin geometry "$about")
echo "About dialog: ${geometry//$'\n'/, }"
lab_check "the About dialog is 428 px wide" grep -q '^size 428 ' <<<"$geometry"
lab_shot "$LAB_DIR/about.ppm" "$about"
lab_keep "$LAB_DIR/about.ppm" about.png
lab_check "About shows three lines, an empty one before the third, and the link below" \
  lab_read about-text "$LAB_DIR/about.ppm"
timeout 5 xdotool windowfocus --sync "$about"
xdotool key Return
lab_check "Return closes the About dialog" lab_wait_for 3 lab_window_gone '^About $'
# Space presses only the focused button, where Return takes the default.
lab_click "$wid" "${about_at[@]}"
about=$(lab_wait_window '^About $' 5) || lab_die "no About dialog the second time"
timeout 5 xdotool windowfocus --sync "$about"
xdotool key space
lab_check "OK has the focus: Space closes the About dialog" lab_wait_for 3 lab_window_gone '^About $'

# cam12 (Gate, West, the third tile) falls silent; polled about twice a
# second, its tile went between the last shot with it and the first without.
# The 0.1 s over 23 is for a late timer tick.
last=$(lab_read last-reply "${logs[1]}")
seen=$(lab_now) gone=
while lab_between "$(lab_now)" "$last" -1e9 26; do
  shot=$(lab_now)
  slots_are '^(tile|selected) (tile|selected) (tile|selected) ' || lab_die "unexpected pane: $SLOTS"
  if [[ $SLOTS =~ \ empty\ empty\ empty$ ]]; then gone=$(lab_now); break; fi
  seen=$shot
  sleep 0.4
done
[[ -n $gone ]] || lab_die "the silent camera's tile was still there 26 s after its last answer"
before=$(lab_elapsed "$last" "$seen") after=$(lab_elapsed "$last" "$gone")
lab_check "the silent camera's tile went between ${before} and ${after} s after its last answer (21 to 23)" \
  lab_read expired-between "$before" "$after" 1.2
# The next camera moved up into the third place.
opens_page 2 11

lab_close_window "$wid"
closed=$(lab_now)
lab_check "closing the window ends the program within 3 s with status 0" lab_wait_exit "$app" 3 0
ended=$(lab_now)
echo "exit took $(lab_elapsed "$closed" "$ended") s"
lab_check "no camera got anything in the 2 s after the program ended" lab_unchanged_for 2 "${logs[@]}"
lab_check "no request reached a camera after the program ended" lab_read recv-after "$ended" "${logs[@]}"
