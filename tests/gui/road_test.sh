#!/usr/bin/env bash
# The whole road of a discovery request: the real program broadcasts from a
# namespace of its own over a bridge to three simulated cameras in theirs,
# their answers become tiles, a camera that falls silent loses its tile, and
# closing the window stops the requests.
set -euo pipefail
source "${KOVIL_LAB:?}/lab.sh"
lab_begin KOVIL_APP KOVIL_SIM KOVIL_ARTIFACTS

# The pane's state, one word per tile place: shots of the left 230 px.
pane_slots() { lab_shot "$LAB_DIR/pane.ppm" root 230x810+0+0 && lab_read slots "$LAB_DIR/pane.ppm"; }
slots_are() {
  local got
  got=$(pane_slots) || return 1
  SLOTS=$got
  [[ $got == "$1" ]]
}

tool=10.201.0.1
lab_bridge
lab_host tool $tool/24
cams=(11 12 13)
for n in "${cams[@]}"; do lab_host "cam$n" "10.201.0.$n/24"; done

# cam13 answers the first broadcast only: silent 5 s after its start, the
# next broadcast comes about 8 s after the program's start.
declare -A extra=([11]="" [12]="" [13]="--silent-after 5")
declare -A name=([11]="Road North" [12]="Road South" [13]="Road Silent")
for n in "${cams[@]}"; do
  # shellcheck disable=SC2086 # extra holds whole options
  lab_ns_bg "cam$n" "$LAB_DIR/cam$n.out" "$KOVIL_SIM" --http --log "$LAB_DIR/cam$n.log" \
    --camera "ip=10.201.0.$n,name=${name[$n]},location=Bridge $n,serial=KV-ROAD-00$n" \
    ${extra[$n]} >/dev/null
done
for n in "${cams[@]}"; do
  lab_must "camera .$n is listening" lab_wait_for 10 grep -q '^ready:' "$LAB_DIR/cam$n.out"
done
logs=()
for n in "${cams[@]}"; do logs+=("$LAB_DIR/cam$n.log"); done

lab_xvfb
start=$(lab_now)
lab_ns_bg_split tool "$LAB_DIR/app.out" "$LAB_DIR/app.err" "$KOVIL_APP" >/dev/null
app=$LAB_PID
wid=$(lab_wait_window '^Kovil Discovery$' 10) || lab_die "no main window"
lab_must "the main window sits at 0,0" lab_geometry_has "$wid" "pos 0 0"

SLOTS=
if lab_wait_for 5 slots_are "tile tile tile empty empty empty"; then
  took=$(lab_elapsed "$start" "$(lab_now)")
  lab_check "three tiles at y 10, 120 and 230 after ${took} s (at most 2.5)" lab_between "$took" 0 0 2.5
else
  lab_die "three tiles did not appear (pane: $SLOTS)"
fi
lab_screenshot "$KOVIL_ARTIFACTS/road-three-tiles.png"

# The second broadcast, 7 to 8 s after the first, reaches every camera.
# Each broadcast is two requests: to 255.255.255.255, read as ever from the
# log's lines of those alone, and to the subnet's 10.201.0.255.
limited='"dst": "255.255.255.255:4000"' subnet='"dst": "10.201.0.255:4000"'
second_seen() { local log; for log in "${logs[@]}"; do (($(grep -cF "$limited" "$log") >= 2)) || return 1; done; }
lab_must "a second broadcast reached every camera" lab_wait_for 12 second_seen
limited_logs=()
for log in "${logs[@]}"; do
  grep -F "$limited" "$log" >"${log%.log}.limited.log"
  limited_logs+=("${log%.log}.limited.log")
done
lab_check "each camera got exactly the 78-byte request, broadcast to port 4000, at once and again 7 to 8 s later" \
  lab_read broadcasts "$start" "$tool" "${limited_logs[@]}"
twins() {
  local log all lim sub
  for log in "${logs[@]}"; do
    all=$(grep -c '"recv"' "$log") lim=$(grep -cF "$limited" "$log") sub=$(grep -cF "$subnet" "$log")
    ((lim == sub && all == lim + sub)) || { echo "$log: $lim, $sub of $all" >&2; return 1; }
  done
}
lab_check "each broadcast also went to the subnet's broadcast, and nothing else came" twins

# Polled about every 0.25 s; the tile went between the last shot with it
# and the first without it. The 0.1 s over 23 is for a late timer tick.
last=$(lab_read last-reply "$LAB_DIR/cam13.log")
lab_check "the silent camera answered only the first broadcast (its two requests)" \
  test "$(grep -c '"reply"' "$LAB_DIR/cam13.log")" -eq 2
seen=$(lab_now) gone=
while lab_between "$(lab_now)" "$last" -1e9 26; do
  shot=$(lab_now)
  state=$(pane_slots) || lab_die "no pane shot"
  if [[ $state == "tile tile empty "* ]]; then gone=$(lab_now); break; fi
  [[ $state == "tile tile tile "* ]] || lab_die "unexpected pane while waiting: $state"
  seen=$shot
  sleep 0.1
done
[[ -n $gone ]] || lab_die "the silent camera's tile was still there 26 s after its answer"
before=$(lab_elapsed "$last" "$seen") after=$(lab_elapsed "$last" "$gone")
lab_check "silent camera's tile went between ${before} and ${after} s after its answer (21 to 23)" \
  lab_read expired-between "$before" "$after" 0.8
lab_screenshot "$KOVIL_ARTIFACTS/road-two-tiles.png"

lab_close_window "$wid"
closed=$(lab_now)
lab_check "closing the window ends the program within 3 s with status 0" lab_wait_exit "$app" 3 0
ended=$(lab_now)
echo "exit took $(lab_elapsed "$closed" "$ended") s"
lab_check "no camera got anything in the 2 s after the program ended" lab_unchanged_for 2 "${logs[@]}"
lab_check "no request reached a camera after the program ended" lab_read recv-after "$ended" "${logs[@]}"
lab_check "stdout has one \"recvfrom returned N\" per answer, N its length" \
  lab_read received-lengths "$LAB_DIR/app.out" "${logs[@]}"
