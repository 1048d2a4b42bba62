#!/usr/bin/env bash
# The configuration file with two windows of the real program open at once
# on one file: each one's typed entries survive the other's saves; an
# address no camera holds (255.255.255.255, the card's own subnet
# broadcast) is refused with a box and never saved; a range in the card's
# own subnet is taken with a box that says its card's broadcast asks it.
# Then entries in the file that the program refuses stay in it, and a path
# that is a folder is said at the start.
set -euo pipefail
source "${KOVIL_LAB:?}/lab.sh"
lab_require_tools Xvfb xdotool import convert
lab_begin KOVIL_APP KOVIL_ARTIFACTS

export XDG_CONFIG_HOME=$LAB_DIR/config
CONF=$XDG_CONFIG_HOME/kovil-discovery/kovil-discovery.conf
mkdir -p "${CONF%/*}"
# Groups another feature keeps: every save leaves them as they are.
printf '; the user'"'"'s own note\n[TrustedCertificates]\nSN%%201=AB:CD\n' >"$CONF"

lab_bridge
lab_host tool 10.201.0.1/24
# Every typed address on-link: no send fails for want of a route.
lab_ns_exec tool ip route add default dev eth0
lab_xvfb

declare -A APP_PID=() WINDOW=()
ROW=
start_app() { # NAME: sets WINDOW[NAME] to its main window
    local before after wid
    before=$(xdotool search --onlyvisible --name '^Kovil Discovery$' 2>/dev/null | sort || true)
    lab_ns_bg_split tool "$LAB_DIR/$1.out" "$LAB_DIR/$1.err" "$KOVIL_APP" >/dev/null
    APP_PID[$1]=$LAB_PID
    new_window() {
        after=$(xdotool search --onlyvisible --name '^Kovil Discovery$' 2>/dev/null | sort || true)
        wid=$(comm -13 <(echo "$before") <(echo "$after") | head -1)
        [[ -n $wid ]]
    }
    lab_wait_for 15 new_window || lab_die "$1: no main window"
    WINDOW[$1]=$wid
    if [[ -z $ROW ]]; then
        lab_shot "$LAB_DIR/pane.ppm" "$wid" 230x810+0+0
        ROW=$(lab_read button-row "$LAB_DIR/pane.ppm") || lab_die "no button bar"
    fi
}
stop_app() { # NAME
    lab_close_window "${WINDOW[$1]}"
    lab_check "$1 ends when its window is closed" lab_wait_exit "${APP_PID[$1]}" 10 0
}
BOX=
# Types TEXT into Detect Camera of window NAME; BOX is the box it opened
# afterwards, or empty when none opened. EXPECT (box or none) only says how
# long to wait for one.
type_entry() { # NAME TEXT EXPECT
    local d
    xdotool windowraise "${WINDOW[$1]}"
    lab_click "${WINDOW[$1]}" 171 "$ROW"
    d=$(lab_wait_window '^Manual Camera Detection$' 5) || lab_die "no Detect Camera dialog"
    xdotool windowfocus --sync "$d"
    xdotool type --delay 20 "$2"
    xdotool key Return
    other_box() {
        BOX=$(xdotool search --onlyvisible --name '^Manual Camera Detection$' 2>/dev/null \
            | grep -vx "$d" | head -1 || true)
        [[ -n $BOX ]]
    }
    BOX=
    if [[ $3 == box ]]; then
        lab_wait_for 10 other_box || true
    else
        lab_wait_for 5 lab_window_gone '^Manual Camera Detection$' || true
        # A box would come within a second.
        lab_wait_for 1 other_box || true
    fi
}
close_box() {
    xdotool windowfocus --sync "$BOX"
    xdotool key Return
    lab_must "the box closes" lab_wait_for 5 lab_window_gone '^Manual Camera Detection$'
}
file_is() { [[ $(cat "$CONF") == "$1" ]]; }
KEPT=$'; the user\'s own note\n[TrustedCertificates]\nSN%201=AB:CD'

start_app a
start_app b
# B beside A, so that each one's buttons can be clicked.
xdotool windowmove "${WINDOW[b]}" 700 0

type_entry a 10.250.1.1 none
lab_check "A's address is saved, beside the other groups" \
    file_is "$KEPT"$'\n[TypedAddresses]\n1=10.250.1.1'
type_entry b 10.250.2.2 none
lab_check "B's address is saved and A's stays" \
    file_is "$KEPT"$'\n[TypedAddresses]\n1=10.250.1.1\n2=10.250.2.2'
type_entry a 10.250.3.3 none
lab_check "A's second one comes after B's" \
    file_is "$KEPT"$'\n[TypedAddresses]\n1=10.250.1.1\n2=10.250.2.2\n3=10.250.3.3'

type_entry a 255.255.255.255 box
lab_check "255.255.255.255 is refused with a box" test -n "$BOX"
[[ -n $BOX ]] && {
    lab_shot "$LAB_DIR/refused.ppm" "$BOX"
    lab_keep "$LAB_DIR/refused.ppm" address-refused.png
    close_box
}
type_entry b 10.201.0.255 box
lab_check "the card's own subnet broadcast is refused with a box" test -n "$BOX"
[[ -n $BOX ]] && close_box
lab_check "neither is saved" \
    file_is "$KEPT"$'\n[TypedAddresses]\n1=10.250.1.1\n2=10.250.2.2\n3=10.250.3.3'

type_entry b 10.201.0.0/24 box
lab_check "a range in the card's own subnet is taken with a box that says so" test -n "$BOX"
[[ -n $BOX ]] && {
    lab_shot "$LAB_DIR/subnet.ppm" "$BOX"
    lab_keep "$LAB_DIR/subnet.ppm" range-in-own-subnet.png
    close_box
}
type_entry b 10.202.0.0/24 none
lab_check "a range elsewhere is taken without a box" test -z "$BOX"
lab_check "both ranges are saved" \
    file_is "$KEPT"$'\n[TypedAddresses]\n1=10.250.1.1\n2=10.250.2.2\n3=10.250.3.3\n4=10.201.0.0/24\n5=10.202.0.0/24'
stop_app a
stop_app b
lab_check "neither said a word about the file on stderr" \
    test "$(cat "$LAB_DIR/a.err" "$LAB_DIR/b.err" | grep -c 'typed addresses')" -eq 0

# Entries the program refuses, written by hand: skipped, said, kept.
refused=$'[TypedAddresses]\n1=10.201.0.255\n2=224.0.0.1\n3=10.1.0.0/16\n4=10.250.1.1'
printf '%s\n' "$refused" >"$CONF"
start_app c
type_entry c 10.250.4.4 none
stop_app c
lab_check "the refused entries are said once on stderr" \
    test "$(grep -c '3 entries are no address or range to sweep.*the file keeps them as written' "$LAB_DIR/c.err")" -eq 1
sed 's/^/  stderr: /' "$LAB_DIR/c.err"
lab_check "and stay in the file as written, the new entry after them" \
    file_is "$refused"$'\n5=10.250.4.4'

# A path that is a folder: said at the start.
rm -f "$CONF"
mkdir "$CONF"
start_app d
lab_check "a folder where the file should be is said at the start" \
    lab_wait_for 5 grep -q 'kovil-discovery.conf is a folder, not a file' "$LAB_DIR/d.err"
stop_app d
lab_check "once" test "$(wc -l <"$LAB_DIR/d.err")" -eq 1
