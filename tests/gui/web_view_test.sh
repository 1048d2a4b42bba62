#!/usr/bin/env bash
# The embedded web view against hostile camera pages, served from cameras'
# addresses in a namespace of their own: no cache or website data carried
# from one device to another at the same address (across a restart or
# within a run), no print dialog a page opens, no script dialog that holds
# the view, no silent navigation to another host (frames untouched), and
# Copy Address only for a plain address.
set -euo pipefail
source "${KOVIL_LAB:?}/lab.sh"
lab_require_tools Xvfb xdotool import convert xclip
lab_begin KOVIL_PANEL_HOST KOVIL_ARTIFACTS
lab_on_exit cp "$LAB_DIR/pages.log" "$KOVIL_ARTIFACTS/web-view-pages.log"
PY=/usr/bin/python3
HERE=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
TITLE='^Kovil Discovery$'

lab_xvfb
lab_bridge
lab_host app 10.231.0.1/24
lab_host cam 10.231.0.11/24
for n in 12 13 14 15 16 17; do lab_ns_exec cam ip addr add "10.231.0.$n/24" dev eth0; done

DEVICES=$LAB_DIR/devices
PAGES=$LAB_DIR/pages.log
: >"$PAGES"
put() { # ADDRESS DEVICE: that device answers there from now on
    { grep -v "^$1 " "$DEVICES" 2>/dev/null || true; echo "$1 $2"; } >"$DEVICES.new"
    mv "$DEVICES.new" "$DEVICES"
}
put 10.231.0.11 a
put 10.231.0.12 print
put 10.231.0.13 alert
put 10.231.0.14 refresh
put 10.231.0.15 hop
put 10.231.0.16 plain
put 10.231.0.17 frame
lab_ns_bg cam "$LAB_DIR/pages80.out" "$PY" "$HERE/hostile_camera.py" "$DEVICES" "$PAGES" 80 \
    10.231.0.11 10.231.0.12 10.231.0.13 10.231.0.14=10.231.0.16 10.231.0.15 10.231.0.16 \
    10.231.0.17=10.231.0.16 >/dev/null
lab_ns_bg cam "$LAB_DIR/pages8080.out" "$PY" "$HERE/hostile_camera.py" "$DEVICES" "$PAGES" 8080 \
    10.231.0.15 >/dev/null
lab_must "the page servers listen" lab_wait_for 20 eval \
    'grep -q ^ready "$LAB_DIR/pages80.out" && grep -q ^ready "$LAB_DIR/pages8080.out"'

# The web engine keeps its data under these; a run of the test starts with
# none and leaves none behind.
export XDG_CACHE_HOME=$LAB_DIR/cache XDG_DATA_HOME=$LAB_DIR/data
RUN=0
start_host() {
    RUN=$((RUN + 1))
    HOST_LOG=$LAB_DIR/host$RUN.log
    mkfifo "$LAB_DIR/feed$RUN"
    HOST=$(lab_ns_bg app "$HOST_LOG" "$KOVIL_PANEL_HOST" "$LAB_DIR/feed$RUN")
    W=$(lab_wait_window "$TITLE" 30) || lab_die "no main window (run $RUN)"
    exec {FEED}<>"$LAB_DIR/feed$RUN"
    echo "@clock 1000" >&"$FEED"
}
stop_host() {
    lab_close_window "$W" || true
    lab_wait_exit "$HOST" 15 || lab_stop "$HOST"
    exec {FEED}>&-
    cp "$HOST_LOG" "$KOVIL_ARTIFACTS/web-view-host$RUN.log" || true
}
camera() { # IP SERIAL NAME; the ip as JSON text
    printf '{"ip":"%s","Name":"%s","Location":"Lab","serial":"%s"}\n' "$1" "$3" "$2" >&"$FEED"
}
tile_y() { echo $((10 + 110 * $1 + 50)); }
tile_shown() { # INDEX: the pane is no longer its background there
    timeout 20 import -window "$W" -depth 8 "ppm:$LAB_DIR/pane.ppm" &&
        ! lab_region_is "$LAB_DIR/pane.ppm" 200 "$(tile_y "$1")" 4 4 32 32 32 >/dev/null 2>&1
}
click_tile() {
    lab_wait_for 5 tile_shown "$1" || lab_fail "no tile $1 in the pane"
    xdotool mousemove --window "$W" 115 "$(tile_y "$1")" click 1
}
rest_pointer() { xdotool mousemove --window "$W" 235 805; }
SHOT=$LAB_DIR/now.ppm
page_is() { # R G B: most of the page shows that colour
    rest_pointer
    timeout 20 import -window "$W" -depth 8 "ppm:$SHOT" &&
        lab_region_is "$SHOT" 300 100 1000 600 "$@" 0.9 >/dev/null 2>&1
}
page_light() { # the view shows a light page of its own, no camera colour
    local r g b
    rest_pointer
    timeout 20 import -window "$W" -depth 8 "ppm:$SHOT" || return
    read -r r g b _ < <(lab_region "$SHOT" 300 100 1000 600) || return
    ((r >= 200 && g >= 200 && b >= 200))
}
page_colour() { lab_region "$SHOT" 300 100 1000 600 2>/dev/null | cut -d' ' -f1-3; }
BLUE=(0 0 192) RED=(192 0 0) GREEN=(0 192 0) CYAN=(0 192 192)
requests() { grep -c "^$1 $2" "$PAGES" || true; } # HOST:PORT PATH-PREFIX
requested() { (($(requests "$1" "$2") > ${3:-0})); }
await_page() { # DESC COLOUR...
    if lab_wait_for 8 page_is "${@:2}"; then lab_pass "$1"; else lab_fail "$1: the page shows $(page_colour)"; fi
}
toplevels() { xdotool search --onlyvisible --name '.' 2>/dev/null | while read -r w; do
    xdotool getwindowname "$w"; done | grep -vx 'Kovil Discovery' || true; }
no_other_window() { [[ -z $(toplevels) ]]; }

# ------------------------------------------- one address, two devices, a restart
start_host
camera 10.231.0.11 KV-A "A dev"
click_tile 0
await_page "device a's page runs its script (served with a year's immutable cache)" "${GREEN[@]}"
lab_check "its script was fetched" requested "10.231.0.11:80" /app.js
stop_host
cached_copy() { grep -rlF 'localStorage.setItem("secret", me)' "$XDG_CACHE_HOME" 2>/dev/null | head -1; }
lab_check "the engine's disk cache holds no copy of the script ($(cached_copy))" test -z "$(cached_copy)"

put 10.231.0.11 b
start_host
gets=$(requests 10.231.0.11:80 /app.js)
camera 10.231.0.11 KV-B "B dev"
camera 10.231.0.12 KV-P "D print"
click_tile 0
if lab_wait_for 8 page_is "${BLUE[@]}"; then
    lab_pass "after a restart, device b at the same address runs its own script"
else
    case $(page_colour) in
    "${GREEN[*]}") lab_fail "after a restart, device a's cached script ran in device b's page" ;;
    "${RED[*]}") lab_fail "after a restart, device b's page found device a's cookie or storage" ;;
    *) lab_fail "after a restart, device b's page shows $(page_colour)" ;;
    esac
fi
lab_check "device b's script was asked of the address, not taken from a cache" \
    requested 10.231.0.11:80 /app.js "$gets"
lab_check "device b found nothing of device a's (/seen: $(grep -o 'me=b[^ ]*' "$PAGES" | tail -1))" \
    lab_wait_for 5 grep -q '^10.231.0.11:80 /seen?me=b&own=false&other=false' "$PAGES"

# Within the run: device c answers for the address that b's page was loaded from.
put 10.231.0.11 c
camera 10.231.0.11 KV-C "C dev"
click_tile 1
await_page "within a run, device c at b's address finds none of b's website data" "${BLUE[@]}"
lab_check "device c's first visit saw no cookie or storage" \
    lab_wait_for 5 grep -q '^10.231.0.11:80 /seen?me=c&own=false&other=false' "$PAGES"
click_tile 1
lab_check "a second visit to the same device keeps its own cookie and storage (a login lasts)" \
    lab_wait_for 8 grep -q '^10.231.0.11:80 /seen?me=c&own=true&other=false' "$PAGES"

# ------------------------------------------------------ a page that prints
click_tile 2
lab_check "the printing page ran on past window.print()" \
    lab_wait_for 8 requested 10.231.0.12:80 /after-print
if lab_wait_for 2 eval '! no_other_window'; then
    lab_fail "a window opened for the page's print: $(toplevels | head -3 | tr '\n' ' ')"
else
    lab_pass "no print dialog, and no other window, within 2 s of the page's prints"
fi
closed_in_time() { lab_close_window "$W" && lab_wait_exit "$HOST" 15; }
lab_check "closing the window ends the host: no modal window holds it" closed_in_time
stop_host

# ------------------------------------- dialogs, navigation, frames, copying
start_host
camera 10.231.0.13 KV-L "E alert"
camera 10.231.0.14 KV-R "F refresh"
camera 10.231.0.15 KV-H "G hop"
camera 10.231.0.17 KV-F "H frame"
camera 10.231.0.16 KV-I "I plain"
camera '10.231.0.18\ntouch ~/pwned\n' KV-X "J hostile"

click_tile 0
lab_wait_for 5 requested 10.231.0.13:80 /alerted || true
before=$(requests 10.231.0.13:80 /alerted)
lab_check "alerts are answered at once: five more return within 3 s" \
    lab_wait_for 3 eval '(($(requests 10.231.0.13:80 /alerted) >= before + 5))'

lab_check "no window opened for the alerts" no_other_window
click_tile 4
await_page "a click on another tile loads its page while the alerts go on" "${CYAN[@]}"

click_tile 1
lab_check "the refreshing page loads" lab_wait_for 5 requested 10.231.0.14:80 /
# The engine tells a top-level load from a frame's only once it has started,
# so the other host may see the request; nothing of its page stays.
other_shown() { lab_wait_for 3 page_is "${CYAN[@]}"; }
lab_check "the view shows a light page of its own instead" lab_wait_for 5 page_light
lab_check "its refresh to another host is not followed: that host's page does not show" \
    eval '! other_shown'
echo "the other host was asked for /other $(requests 10.231.0.16:80 /other) time(s)"
if command -v xdg-open >/dev/null; then
    echo "xdg-open is installed: the refusal page's Open in Browser would start a browser; not checked"
else
    xdotool mousemove --window "$W" 300 111 click 1
    if box=$(lab_wait_window '^Open in Browser$' 5); then
        lab_pass "the refusal page's Open in Browser hands the address on (no browser here: the box says so)"
        xdotool windowfocus --sync "$box"
        xdotool key Return
        lab_wait_for 5 lab_window_gone '^Open in Browser$' || true
    else
        lab_fail "no Open in Browser from the refusal page"
    fi
fi
timeout 20 import -window "$W" "$KOVIL_ARTIFACTS/navigation-refused.png" || true

click_tile 2
await_page "a refresh to the same host on another port is followed" "${CYAN[@]}"
lab_check "the page there was asked for" requested 10.231.0.15:8080 /other

click_tile 3
lab_check "a camera page's frame from another host is loaded" \
    lab_wait_for 8 requested 10.231.0.16:80 /inframe
await_page "and shown" "${CYAN[@]}"

clipboard() { timeout 5 xclip -o -selection clipboard 2>/dev/null; }
clipboard_is() { [[ $(clipboard) == "$1" ]]; }
seed_clipboard() {
    printf '%s' "$1" >"$LAB_DIR/seed.txt"
    lab_bg "$LAB_DIR/xclip.log" xclip -quiet -selection clipboard -i "$LAB_DIR/seed.txt" >/dev/null
    lab_wait_for 3 clipboard_is "$1"
}
click_tile 4
xdotool key ctrl+c
lab_check "Ctrl+C copies a plain address" lab_wait_for 3 clipboard_is 10.231.0.16
seed_clipboard before
click_tile 5
xdotool key ctrl+c
clipboard_stays() { ! lab_wait_for 2 eval '! clipboard_is before'; }
lab_check "nothing replaces the clipboard within 2 s" clipboard_stays
lab_check "Ctrl+C on an address holding a shell line copies nothing ($(clipboard | head -2 | tr '\n' '|'))" \
    clipboard_is before
stop_host
