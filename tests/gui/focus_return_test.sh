#!/usr/bin/env bash
# The keyboard focus goes round the panel and back: Tab from the list to
# About, Shift+Tab from About back to the list, whose Ctrl+C copies the
# selected tile's address again.
set -euo pipefail
source "${KOVIL_LAB:?}/lab.sh"
lab_require_tools Xvfb xdotool xclip
lab_begin KOVIL_PANEL_HOST

lab_xvfb
lab_ns_loopback net
mkfifo "$LAB_DIR/feed"
HOST=$(lab_ns_bg net "$LAB_DIR/host.log" "$KOVIL_PANEL_HOST" "$LAB_DIR/feed")
W=$(lab_wait_window '^Kovil Discovery$' 30) || lab_die "no main window"
exec {FEED}<>"$LAB_DIR/feed"
echo "@clock 1000" >&"$FEED"
echo '{"ip":"127.0.3.1","Name":"Cam","Location":"Lab","serial":"KV-1"}' >&"$FEED"

focus_now() { grep '^focus ' "$LAB_DIR/host.log" | tail -1; }
focus_is() { [[ $(focus_now) == "focus $1" ]]; }
await_focus() { # DESC WANT
    if lab_wait_for 3 focus_is "$2"; then lab_pass "$1"; else lab_fail "$1: the focus is on '$(focus_now)'"; fi
}
clipboard_is() { [[ $(timeout 5 xclip -o -selection clipboard 2>/dev/null) == "$1" ]]; }
seed_clipboard() {
    printf '%s' "$1" >"$LAB_DIR/seed.txt"
    lab_bg "$LAB_DIR/xclip.log" xclip -quiet -selection clipboard -i "$LAB_DIR/seed.txt" >/dev/null
    lab_wait_for 3 clipboard_is "$1"
}

# The tile's page has no server: the click selects it and gives the list
# the focus, whatever the page does.
lab_wait_for 5 eval 'xdotool mousemove --window "$W" 115 60 click 1; focus_is "wxScrolledWindow "' || true
await_focus "a click on the tile gives the list the focus" "wxScrolledWindow "
xdotool key ctrl+c
lab_check "Ctrl+C in the list copies the address" lab_wait_for 3 clipboard_is 127.0.3.1
xdotool key Tab
await_focus "Tab goes on to About" "wxButton About"
xdotool key shift+Tab
await_focus "Shift+Tab from About comes back to the list" "wxScrolledWindow "
seed_clipboard before
xdotool key ctrl+c
lab_check "Ctrl+C copies again there" lab_wait_for 3 clipboard_is 127.0.3.1
xdotool key Tab Tab
await_focus "Tab Tab from the list reaches Detect Camera" "wxButton Detect Camera"
xdotool key shift+Tab
await_focus "Shift+Tab from Detect Camera goes to About, as before" "wxButton About"

lab_close_window "$W" || true
lab_check "closing the window ends the host" lab_wait_exit "$HOST" 15
