#!/usr/bin/env bash
# Typed addresses remembered between runs of the real program, in a
# configuration folder of the test's own (XDG_CONFIG_HOME): a camera behind
# a router and a range typed once are asked at the next start without
# typing; "Typed Addresses…" removes one from the running list and the file;
# a damaged file, and one of 100,000 lines, start the program without a
# dialog, with what could be read.
set -euo pipefail
source "${KOVIL_LAB:?}/lab.sh"
lab_require_tools Xvfb xdotool import convert
lab_begin KOVIL_APP KOVIL_SIM KOVIL_ARTIFACTS

export XDG_CONFIG_HOME=$LAB_DIR/config
CONF=$XDG_CONFIG_HOME/kovil-discovery/kovil-discovery.conf
tool=10.201.0.1
far=10.202.0.20   # a camera typed by its address
ranged=10.202.0.41 # a camera found by the range typed
RANGE=10.202.0.40-41

lab_bridge
lab_host tool $tool/24
lab_router gw 10.201.0.254/24 10.202.0.254/24
lab_host far $far/24 lan2
lab_host ranged $ranged/24 lan2
lab_route tool 10.202.0.0/24 10.201.0.254
lab_route far 10.201.0.0/24 10.202.0.254
lab_route ranged 10.201.0.0/24 10.202.0.254
for cam in far ranged; do
    address=${!cam}
    lab_ns_bg "$cam" "$LAB_DIR/$cam.out" "$KOVIL_SIM" --log "$LAB_DIR/$cam.log" \
        --camera "ip=$address,name=Behind the router ($cam),location=Far away" >/dev/null
    lab_must "the $cam camera listens" lab_wait_for 10 grep -q '^ready:' "$LAB_DIR/$cam.out"
done
lab_xvfb

requests() { lab_read count "$LAB_DIR/$1.log"; }
# Requests to CAM from the tool after epoch second WHEN.
requests_since() { lab_read count-since "$LAB_DIR/$1.log" "$2"; }
first_request_since() { lab_read first-since "$LAB_DIR/$1.log" "$2"; }
asked_since() { (($(requests_since "$1" "$2") > 0)); }
slots() { lab_shot "$LAB_DIR/pane.ppm" root 230x810+0+0 && lab_read slots "$LAB_DIR/pane.ppm" 3; }
tiles_are() { [[ $(slots) == "$1" ]]; }
only_main_window() {
    local names
    names=$(xdotool search --onlyvisible --name . getwindowname %@ 2>/dev/null | sort -u)
    [[ $names == "Kovil Discovery" ]]
}

APP=
start_app() { # RUN
    STARTED=$(lab_now)
    lab_ns_bg_split tool "$LAB_DIR/app$1.out" "$LAB_DIR/app$1.err" "$KOVIL_APP" >/dev/null
    APP=$LAB_PID
    WID=$(lab_wait_window '^Kovil Discovery$' 15) || lab_die "run $1: no main window"
    xdotool windowfocus --sync "$WID"
    lab_shot "$LAB_DIR/pane.ppm" root 230x810+0+0
    ROW=$(lab_read button-row "$LAB_DIR/pane.ppm") || lab_die "no button bar"
}
stop_app() {
    lab_close_window "$WID"
    lab_check "the program ends when its window is closed" lab_wait_exit "$APP" 10 0
}
type_entry() { # TEXT
    lab_click "$WID" 171 "$ROW"
    local d
    d=$(lab_wait_window '^Manual Camera Detection$' 5) || lab_die "no Detect Camera dialog"
    xdotool windowfocus --sync "$d"
    xdotool type --delay 20 "$1"
    xdotool key Return
    lab_must "the dialog closes" lab_wait_for 5 lab_window_gone '^Manual Camera Detection$'
    xdotool windowfocus --sync "$WID"
}
file_is() { [[ -f $CONF && $(cat "$CONF") == "$1" ]]; }

# Run 1: both typed; each is kept at once.
start_app 1
type_entry "$far"
# The dialog is gone from the screen a moment before its text is taken.
lab_check "the address is in the file as soon as it is taken" \
    lab_wait_for 2 file_is $'[TypedAddresses]\n1='"$far"
type_entry " $RANGE "
lab_check "so is the range, as typed without its spaces" \
    lab_wait_for 2 file_is $'[TypedAddresses]\n1='"$far"$'\n2='"$RANGE"
lab_check "both cameras answer and get tiles (a broadcast period for the range)" \
    lab_wait_for 12 tiles_are "tile tile empty"
stop_app
lab_check "run 1 said nothing on stderr" test ! -s "$LAB_DIR/app1.err"

# Run 2: asked at once, without typing.
start_app 2
if lab_wait_for 3 asked_since far "$STARTED"; then
    lab_pass "the remembered address is asked $(first_request_since far "$STARTED") s after the start"
else
    lab_fail "the remembered address was not asked within 3 s of the start"
fi
lab_check "the remembered range is asked at the first broadcast ($(first_request_since ranged "$STARTED") s)" \
    lab_wait_for 3 asked_since ranged "$STARTED"
lab_check "both tiles come back" lab_wait_for 5 tiles_are "tile tile empty"

# Typed Addresses… from the menu on empty space: Copy All Cameras, then it.
lab_click "$WID" 5 500
xdotool click 3
lab_wait_for 3 eval '[[ -n $(lab_xwin popups) ]]' || lab_die "no menu on empty space"
xdotool key Down Down Return
if DIALOG=$(lab_wait_window '^Typed Addresses$' 5); then
    lab_pass "the menu's Typed Addresses… opens the dialog"
else
    lab_die "no Typed Addresses dialog"
fi
xdotool windowfocus --sync "$DIALOG"
lab_shot "$LAB_DIR/typed.ppm" "$DIALOG"
lab_keep "$LAB_DIR/typed.ppm" typed-addresses.png
read -r DW DH <<<"$(lab_geometry_field "$DIALOG" size)"
# The first entry, the address, is selected; Remove is at the bottom left.
removed_at=$(lab_now)
lab_click "$DIALOG" 40 $((DH - 25))
lab_check "Remove takes the address out of the file" \
    lab_wait_for 3 file_is $'[TypedAddresses]\n2='"$RANGE"
sleep 0.3 # the broadcast thread's cycle under way
cut=$(lab_now)
lab_check "and out of the running list: no request in the 2 s after" \
    lab_holds_for 2 eval 'test "$(requests_since far "$cut")" -eq 0'
echo "requests to $far: $(requests far) in all; Remove at $removed_at"
xdotool key Escape
lab_check "Escape closes the dialog" lab_wait_for 3 lab_window_gone '^Typed Addresses$'
stop_app

# Run 3: a damaged file.
head -c 20000 /dev/urandom >"$CONF"
printf '\n[TypedAddresses\n1 10.202.0.20\n=\n' >>"$CONF"
start_app 3
lab_check "a damaged file: the program runs, and no box opened" lab_holds_for 2 only_main_window
lab_check "neither camera is asked: the list is empty" \
    test "$(requests_since far "$STARTED")" -eq 0 -a "$(requests_since ranged "$STARTED")" -eq 0
lab_check "stderr says so, once" \
    test "$(grep -c 'typed addresses: .*kovil-discovery.conf' "$LAB_DIR/app3.err")" -eq 1
sed 's/^/  stderr: /' "$LAB_DIR/app3.err"
stop_app

# Run 4: 100,000 lines; what fits in the first 64 KiB is read.
{
    printf '[TypedAddresses]\n1=%s\n' "$far"
    awk 'BEGIN { for (i = 0; i < 100000; i++) print "not an entry of any kind" }'
} >"$CONF"
start_app 4
lab_check "a file of 100,000 lines: the address on its second line is asked" \
    lab_wait_for 3 asked_since far "$STARTED"
lab_check "no box opened" only_main_window
lab_check "stderr says no more than the first 64 KiB were read" \
    grep -q 'no more than its first 64 KiB were read' "$LAB_DIR/app4.err"
stop_app
