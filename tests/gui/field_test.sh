#!/usr/bin/env bash
# The window in the field, fed through the panel host: the keys move the
# selection and open pages, Ctrl+C and the context menu copy to the
# clipboard (read back with xclip), the list keeps its scroll position, a
# tooltip goes with its tile, and the busy cursor over the web view lasts
# until the requested page ends, measured against a page server that
# answers slowly.
set -euo pipefail
source "${KOVIL_LAB:?}/lab.sh"
lab_require_tools Xvfb xdotool import convert xclip
lab_begin KOVIL_PANEL_HOST KOVIL_SIM KOVIL_ARTIFACTS
# The cameras in display order: NAME IP LOCATION SERIAL. The first one's
# texts would split a row and run as a formula in a spreadsheet.
NAMES=("=Formula cam")
IPS=(127.0.1.150)
LOCATIONS=($'Hall\tEast')
SERIALS=(KV-F)
for i in $(seq -w 1 14); do
    NAMES+=("Cam $i") IPS+=("127.0.1.1$i") LOCATIONS+=("Lab") SERIALS+=("KV-$i")
done
NAMES+=("Slow A" "Slow B" "Slow C") IPS+=(127.0.0.21 127.0.0.22 127.0.0.23)
LOCATIONS+=(Far Far Far) SERIALS+=(KV-SA KV-SB KV-SC)
COUNT=${#NAMES[@]}
LAST=$((COUNT - 1))

lab_xvfb
lab_ns_loopback net
sims=()
for ((i = 1; i <= 14; i++)); do
    sims+=(--camera "ip=${IPS[i]},name=${NAMES[i]},location=Lab,serial=${SERIALS[i]}")
done
lab_ns_bg net "$LAB_DIR/sim.err" "$KOVIL_SIM" --port 0 --http --log "$LAB_DIR/sim.log" \
    "${sims[@]}" >/dev/null
# A page server that answers each GET after 2 s; "/" on .23 redirects.
lab_ns_bg net "$LAB_DIR/slow.out" /usr/bin/python3 "$KOVIL_LAB/slow_page.py" 2 "$LAB_DIR/slow.log" \
    127.0.0.21 127.0.0.22 127.0.0.23=redirect >/dev/null
lab_must "the simulator serves its pages" lab_wait_for 20 grep -q '^ready:' "$LAB_DIR/sim.err"
lab_must "the slow page server listens" lab_wait_for 20 grep -q '^ready' "$LAB_DIR/slow.out"

mkfifo "$LAB_DIR/feed"
HOST=$(lab_ns_bg net "$LAB_DIR/host.log" "$KOVIL_PANEL_HOST" "$LAB_DIR/feed")
W=$(lab_wait_window '^Kovil Discovery$' 30) || lab_die "no main window"
exec {FEED}<>"$LAB_DIR/feed"
echo "@clock 1000" >&"$FEED"
camera() { # INDEX
    local line
    printf -v line '{"ip":"%s","Name":"%s","Location":"%s","serial":"%s"}' "${IPS[$1]}" \
        "${NAMES[$1]}" "${LOCATIONS[$1]//$'\t'/\\t}" "${SERIALS[$1]}"
    echo "$line" >&"$FEED"
}

SHOT=$LAB_DIR/now.ppm
shot() { timeout 20 import -window "$W" -depth 8 "ppm:${1:-$SHOT}"; }
# The tile runs above the bar down column X (default 200): "TOP-END:GREY".
tile_runs() { lab_read tile-runs "$@" --above-bar; }
runs() { shot && tile_runs "$SHOT"; }
runs_are() { [[ $(runs) == "$1" ]]; }
await_runs() { # DESC SECONDS WANT
    if lab_wait_for "$2" runs_are "$3"; then
        lab_pass "$1"
    else
        lab_fail "$1: wanted '$3', saw '$(tile_runs "$SHOT")'"
    fi
}
click() { xdotool mousemove --window "$W" "$1" "$2" click "${3:-1}"; }
key() { xdotool key "$@"; }
got_page() { grep -q "\"dst\": \"$1:80\", \"method\": \"GET\", \"path\": \"/\"" "$LAB_DIR/sim.log"; }
gets_of() { grep -c "\"dst\": \"$1:80\", \"method\": \"GET\"" "$LAB_DIR/sim.log" || true; }
clipboard() { timeout 5 xclip -o -selection clipboard 2>/dev/null; }
clipboard_is() { [[ $(clipboard) == "$1" ]]; }
popups() { lab_xwin popups; }
no_popup() { [[ -z $(popups) ]]; }
popup_shown() { [[ -n $(popups) ]]; }
alive() { kill -0 "$HOST" 2>/dev/null; }
# The host prints "focus CLASS LABEL" at every change of the keyboard focus.
focus_now() { grep '^focus ' "$LAB_DIR/host.log" | tail -1; }
focus_is() { [[ $(focus_now) == "focus $1" ]]; }
await_focus() { # DESC WANT
    if lab_wait_for 3 focus_is "$2"; then
        lab_pass "$1"
    else
        lab_fail "$1: the focus is on '$(focus_now)'"
    fi
}
# xclip serves what it was given until another program takes the clipboard.
seed_clipboard() {
    printf '%s' "$1" >"$LAB_DIR/seed.txt"
    lab_bg "$LAB_DIR/xclip.log" xclip -quiet -selection clipboard -i "$LAB_DIR/seed.txt" >/dev/null
    lab_wait_for 3 clipboard_is "$1"
}

# With no tiles the keys find nothing to move, copy or open.
xdotool windowfocus --sync "$W"
click 115 300
seed_clipboard before
key Down End Page_Down Return ctrl+c
lab_check "keys with no tiles: nothing copied, the program still runs" \
    lab_holds_for 0.5 eval 'clipboard_is before && alive'
key Menu
if lab_wait_for 3 popup_shown; then
    lab_pass "the Menu key with no tiles opens the list's own menu"
else
    lab_fail "the Menu key with no tiles opened no menu"
fi
key Escape
lab_wait_for 3 no_popup || true

for i in 16 3 0 9 17 1 12 5 14 2 7 15 11 4 13 6 10 8; do camera "$i"; done
shot
read -r bar_top _ < <(lab_read bar "$SHOT")
page_rows=$((bar_top / 110))
echo "bar top $bar_top, $page_rows rows to a page"
# The tile runs of the list at the top, place SEL selected.
top_runs() { # SEL
    local i top out=()
    for ((i = 0; 10 + 110 * i < bar_top; i++)); do
        top=$((10 + 110 * i))
        out+=("$top-$((top + 100 < bar_top ? top + 100 : bar_top)):$((i == $1 ? 160 : 96))")
    done
    echo "${out[*]}"
}
await_runs "$COUNT tiles, none selected" 5 "$(top_runs -1)"

# Keys: click the first tile, Down, Down, Return opens the third camera.
xdotool windowfocus --sync "$W"
click 115 60
await_runs "a click selects the first tile" 3 "$(top_runs 0)"
await_focus "the click gives the list itself the keyboard focus" "wxScrolledWindow "
key Down Down
await_runs "Down, Down selects the third tile" 3 "$(top_runs 2)"
before=$(gets_of "${IPS[2]}")
key Return
if lab_wait_for 5 got_page "${IPS[2]}"; then
    lab_pass "Return opens the third camera's page (${IPS[2]})"
else
    lab_fail "Return did not open ${IPS[2]} (GETs before: $before)"
fi

# End selects the last tile and scrolls it fully into view above the bar.
key End
last_shown() {
    local r
    r=$(runs) || return 1
    [[ $r =~ ([0-9]+)-([0-9]+):160$ ]] || return 1
    local top=${BASH_REMATCH[1]} end=${BASH_REMATCH[2]}
    ((end - top == 100 && end + 10 <= bar_top && top > 10))
}
if lab_wait_for 3 last_shown; then
    lab_pass "End selects the last tile and scrolls it into view: $(tile_runs "$SHOT")"
else
    lab_fail "End: the last tile is not selected and shown whole: $(tile_runs "$SHOT")"
fi
keep_end=$LAB_DIR/end.ppm
cp "$SHOT" "$keep_end"
key ctrl+c
if lab_wait_for 3 clipboard_is "${IPS[LAST]}"; then
    lab_pass "Ctrl+C copies the selected camera's address (${IPS[LAST]})"
else
    lab_fail "Ctrl+C: the clipboard holds '$(clipboard)', wanted ${IPS[LAST]}"
fi

key Home
await_runs "Home selects the first tile, the list at the top" 3 "$(top_runs 0)"
key Page_Down
await_sel() { # DESC PLACE: the selected tile is at place PLACE, shown whole
    local want=$2 r
    sel_at() {
        r=$(runs) || return 1
        [[ $r =~ ([0-9]+)-([0-9]+):160 ]] || return 1
        local top=${BASH_REMATCH[1]} end=${BASH_REMATCH[2]} offset
        ((end - top == 100 && end + 10 <= bar_top)) || return 1
        offset=$((10 + 110 * want - top))
        ((offset >= 0 && offset % 10 == 0))
    }
    if lab_wait_for 3 sel_at; then
        lab_pass "$1: $(tile_runs "$SHOT")"
    else
        lab_fail "$1: saw '$(tile_runs "$SHOT")'"
    fi
}
await_sel "PageDown moves a page ($page_rows rows) and shows the tile" "$page_rows"
key Page_Down
await_sel "a second PageDown moves another page" $((2 * page_rows))
key Page_Up
await_sel "PageUp moves back a page" "$page_rows"
key Up
await_sel "Up moves to the tile before" $((page_rows - 1))

# A camera that comes while the list is scrolled leaves the view where it
# was (the list used to jump back to the top).
key Page_Down
await_sel "scrolled into the middle of the list" $((2 * page_rows - 1))
kept=$LAB_DIR/kept.ppm
pane_kept() { shot && lab_read same "$kept" 0 "$SHOT" 0 "$bar_top"; }
# The pane as it is after a tick with nothing new.
settled() { shot "$kept" && lab_holds_for 1.2 pane_kept; }
lab_wait_for 10 settled || lab_die "the scrolled pane did not settle"
echo '{"ip":"127.0.1.199","Name":"Zz late","Location":"Lab","serial":"KV-Z"}' >&"$FEED"
# Two ticks: the new tile is laid out meanwhile.
lab_check "a new camera leaves the scrolled view where it was" lab_holds_for 2.5 pane_kept

# The context menu on a tile: it selects the tile without loading its page.
xdotool windowfocus --sync "$W"
key Home
await_runs "back at the top" 3 "$(top_runs 0)"
before=$(gets_of "${IPS[1]}")
click 115 170 3
if lab_wait_for 3 popup_shown; then
    lab_pass "a right-click on a tile opens the menu"
else
    lab_die "no menu after a right-click on a tile"
fi
first_popup() { popups | head -1; }
read -r mx my mw mh < <(lab_steady 5 0.5 first_popup)
echo "tile menu at $mx,$my, ${mw}x$mh"
timeout 20 import -window root -depth 8 "ppm:$LAB_DIR/menu.ppm"
# The shot for the README: the tile, its menu and the page beside them.
convert "$LAB_DIR/menu.ppm" -crop "$((mx + mw + 160))x$((my + mh + 40 - 110))+0+110" \
    +repage "$KOVIL_ARTIFACTS/context-menu.png"
# Column x 18, left of the menu, which opens at the pointer.
menu_runs() { [[ $(tile_runs "$LAB_DIR/menu.ppm" 18) == "$1" ]]; }
lab_check "the right-click selects the tile under it" menu_runs "$(top_runs 1)"
# Open Page, Open in Browser, Copy Address, Copy All Cameras.
key Down Down Down Down Return
table() {
    local i
    printf 'Name\tLocation\tAddress\tAddress 2\tSerial\n'
    for ((i = 0; i < COUNT; i++)); do
        printf '%s\t%s\t%s\t\t%s\n' "${NAMES[i]}" "${LOCATIONS[i]//$'\t'/ }" "${IPS[i]}" "${SERIALS[i]}"
    done | sed "1s/^=/'=/"
    printf 'Zz late\tLab\t127.0.1.199\t\tKV-Z\n'
}
want_table=$(table)
if lab_wait_for 3 clipboard_is "$want_table"; then
    lab_pass "Copy All Cameras: the header and $((COUNT + 1)) lines in display order, texts made safe"
else
    lab_fail "Copy All Cameras gave: $(clipboard | head -3 | cat -A | head -3)"
fi
lab_check "the right-click loaded no page" [ "$(gets_of "${IPS[1]}")" -eq "$before" ]

click 115 170 3
lab_must "the menu opens again" lab_wait_for 3 popup_shown
key Down Return
if lab_wait_for 5 bash -c '(($(grep -c "\"dst\": \"$1:80\", \"method\": \"GET\"" "$2") > $3))' \
    _ "${IPS[1]}" "$LAB_DIR/sim.log" "$before"; then
    lab_pass "Open Page loads the tile's page (${IPS[1]})"
else
    lab_fail "Open Page did not load ${IPS[1]}"
fi

# Empty panel space: only the list's own commands.
click 5 400 3
lab_must "a right-click on empty space opens a menu" lab_wait_for 3 popup_shown
read -r _ _ _ eh < <(lab_steady 5 0.3 first_popup)
lab_check "the menu on empty space is shorter than a tile's (${eh} < ${mh} px)" [ "$eh" -lt "$mh" ]
seed_clipboard before
key Down Return
lab_check "its first command copies all cameras" lab_wait_for 3 clipboard_is "$want_table"
lab_check "the selection stays where it was" runs_are "$(top_runs 1)"

# Open in Browser where no browser is set up says so in a message box.
if command -v xdg-open >/dev/null; then
    echo "xdg-open is installed: Open in Browser would start a browser; not checked"
else
    click 115 170 3
    lab_must "the menu opens" lab_wait_for 3 popup_shown
    key Down Down Return
    if box=$(lab_wait_window '^Open in Browser$' 5); then
        lab_pass "Open in Browser without a browser shows a message box"
        timeout 20 import -window "$box" "$KOVIL_ARTIFACTS/no-browser.png" || true
        xdotool windowfocus --sync "$box"
        key Return
        lab_wait_for 5 lab_window_gone '^Open in Browser$' || true
    else
        lab_fail "no message box after Open in Browser without a browser"
    fi
fi

# The menu keys open the menu at the selected tile.
xdotool windowfocus --sync "$W"
key Down Down
await_runs "Down, Down from the second tile" 3 "$(top_runs 3)"
for menu_key in Menu shift+F10; do
    key "$menu_key"
    if lab_wait_for 3 popup_shown; then
        read -r kx ky _ _ < <(popups | head -1)
        lab_check "$menu_key opens the menu at the selected tile ($kx,$ky)" \
            bash -c '(($1 >= 10 && $1 < 220 && $2 >= 340 && $2 < 440))' _ "$kx" "$ky"
    else
        lab_fail "$menu_key opened no menu"
    fi
    key Escape
    lab_wait_for 3 no_popup || true
done

# Tab still goes from the list to both buttons and on to the web view;
# Space presses the button that has the focus.
dialog_shown() { lab_wait_window "$1" 5 >/dev/null; }
close_dialog() { # TITLE_REGEX KEY
    local d
    d=$(lab_wait_window "$1" 1) || return 0
    xdotool windowfocus --sync "$d"
    key "$2"
    lab_wait_for 5 lab_window_gone "$1" || return 1
    # The main window gives the focus back to the button once it is active.
    xdotool windowfocus --sync "$W"
    lab_wait_for 3 focus_is "wxButton ${3:-About}"
}
click 115 60
await_focus "a click on the list takes the focus back" "wxScrolledWindow "
key Tab
await_focus "Tab from the list goes to About" "wxButton About"
key space
lab_check "Space on it opens the About box" dialog_shown '^About $'
lab_must "Return closes the About box" close_dialog '^About $' Return
# Not where the last click was: GTK would take it for the second half of a
# double click.
click 140 80
await_focus "a click after a dialog takes the focus for the list" "wxScrolledWindow "
key Tab Tab
await_focus "a second Tab goes to Detect Camera" "wxButton Detect Camera"
key space
lab_check "Space on it opens the Detect Camera dialog" dialog_shown '^Manual Camera Detection$'
lab_must "Escape closes the Detect Camera dialog" \
    close_dialog '^Manual Camera Detection$' Escape "Detect Camera"
# The web view's own widget is no toolkit window: the focus reads "none"
# while it is there, and Shift+Tab comes back from it.
key Tab
await_focus "a third Tab leaves the buttons for the web view" "none "
key shift+Tab
if lab_wait_for 3 bash -c '[[ $(grep "^focus " "$1" | tail -1) == "focus wxButton "* ]]' _ \
    "$LAB_DIR/host.log"; then
    lab_pass "Shift+Tab comes back from the web view to a button ($(focus_now))"
else
    lab_fail "Shift+Tab from the web view went to '$(focus_now)'"
fi

# The busy cursor over the web view lasts until the requested page ends.
# The sprite is read from the X server with the pointer over the web view.
xdotool windowfocus --sync "$W"
click 5 300 # the margin: the focus, no tile
await_focus "a click in the margin gives the list the focus" "wxScrolledWindow "
key End
lab_must "scrolled to the end" lab_wait_for 3 last_shown
end_runs=$(tile_runs "$SHOT")
last_top=${end_runs##* }
last_top=${last_top%%-*}
y_of() { echo $((last_top - 110 * (COUNT - $1) + 50)); } # the middle of place N; Zz late is last
xdotool mousemove --window "$W" 800 400
idle=$(lab_steady 5 0.5 lab_xwin cursor)
echo "idle cursor over the web view: $idle"
# Polls the sprite until it is the idle one again; sets FIRST_IDLE to that
# time and BUSY_SEEN to the busy samples before it.
idle_now() {
    if [[ $(lab_xwin cursor) == "$idle" ]]; then
        FIRST_IDLE=$(lab_now)
        return 0
    fi
    BUSY_SEEN=$((BUSY_SEEN + 1))
    return 1
}
busy_until_idle() { # SECONDS
    FIRST_IDLE=
    BUSY_SEEN=0
    lab_wait_for "$1" idle_now
}
last_end() { lab_read server-times "$LAB_DIR/slow.log" end "$1" | tail -1; }
# The server has begun to answer ADDRESS: its page is loading.
loading() { grep -q "^start $1 " "$LAB_DIR/slow.log"; }
open_slow() { # PLACE: click its tile, then rest the pointer on the web view
    click 115 "$(y_of "$1")"
    xdotool mousemove --window "$W" 800 400
}

: >"$LAB_DIR/slow.log"
open_slow 15 # Slow A
lab_wait_for 5 loading 127.0.0.21 || lab_die "Slow A's page was not asked for"
open_slow 16 # Slow B, while Slow A still loads
if busy_until_idle 10; then
    b_end=$(last_end 127.0.0.22)
    echo "Slow B's page ended at $b_end, the cursor went at $FIRST_IDLE after $BUSY_SEEN busy samples"
    lab_check "a superseded slow page: the busy cursor lasts until the second page ends" \
        lab_between "$FIRST_IDLE" "$b_end" 0 1.5
else
    lab_fail "the busy cursor was still up 10 s after the second click"
fi
lab_check "the superseded load ends in the order the rule relies on" \
    lab_read event-order "$LAB_DIR/host.log" http://127.0.0.21/ http://127.0.0.22/
code=$(awk '$1 == "page" && $3 == "error" && $4 == "http://127.0.0.21/" { c = $5 } END { print c }' \
    "$LAB_DIR/host.log")
lab_check "its error is 'other' (7), not 'cancelled' (6)" [ "$code" = 7 ]
b_loaded=($(lab_read page-times "$LAB_DIR/host.log" loaded http://127.0.0.22/))
echo "Slow B 'loaded' events at ${b_loaded[*]}"
lab_check "the early 'loaded' with the new address comes a second or more before the page ends" \
    lab_between "$b_end" "${b_loaded[0]:-0}" 1 10
lab_check "the new page's own 'loaded' comes as it ends" \
    lab_between "${b_loaded[1]:-0}" "$b_end" 0 1

# The same tile twice: the same address is requested again.
: >"$LAB_DIR/slow.log"
open_slow 16
lab_wait_for 5 loading 127.0.0.22 || lab_die "Slow B's page was not asked for"
open_slow 16
if busy_until_idle 10; then
    requests=$(grep -c '^start 127.0.0.22 ' "$LAB_DIR/slow.log")
    lab_check "the same tile twice ($requests requests): busy until the second load ends" \
        lab_between "$FIRST_IDLE" "$(last_end 127.0.0.22)" 0 1.5
else
    lab_fail "the busy cursor was still up 10 s after the second click on the same tile"
fi

# A redirect ends on another address.
: >"$LAB_DIR/slow.log"
open_slow 17 # Slow C
if busy_until_idle 12; then
    lab_check "a redirect is followed" grep -q '^end 127.0.0.23 /final ' "$LAB_DIR/slow.log"
    lab_check "a redirect: busy until the page it leads to ends" \
        lab_between "$FIRST_IDLE" "$(last_end 127.0.0.23)" 0 1.5
else
    lab_fail "the busy cursor was still up 12 s after opening the redirecting page"
fi

# A tooltip on a tile; then that tile expires while it shows.
popup_shot() { # FILE: the first popup's pixels
    local x y w h
    read -r x y w h < <(popups | head -1) || return 1
    timeout 20 import -window root -crop "${w}x${h}+$x+$y" +repage -depth 8 "ppm:$1"
}
xdotool mousemove --sync --window "$W" 115 "$(y_of 17)"
xdotool mousemove --window "$W" 116 "$(($(y_of 17) + 1))"
if lab_wait_for 5 popup_shown; then
    lab_pass "resting on a tile shows its tooltip"
    tip_sum() { popup_shot "$LAB_DIR/tip.ppm" && cksum <"$LAB_DIR/tip.ppm"; }
    lab_steady 5 0.5 tip_sum >/dev/null || true
    convert "$LAB_DIR/tip.ppm" "$KOVIL_ARTIFACTS/tooltip.png"
    before_expiry=$(runs)
    echo "@clock +22" >&"$FEED"
    for ((i = 0; i < COUNT; i++)); do ((i == 17)) || camera "$i"; done
    echo '{"ip":"127.0.1.199","Name":"Zz late","Location":"Lab","serial":"KV-Z"}' >&"$FEED"
    # Slow C goes at the next tick, and the tiles below it move up.
    expired() { [[ $(runs) != "$before_expiry" ]]; }
    lab_wait_for 5 expired || true
    lab_check "the program runs on after the tile under its tooltip expired" alive
    if popup_shown && popup_shot "$LAB_DIR/tip2.ppm"; then
        lab_check "the tooltip no longer shows the tile that went" \
            bash -c '! cmp -s "$1" "$2"' _ "$LAB_DIR/tip.ppm" "$LAB_DIR/tip2.ppm"
    else
        lab_pass "the tooltip went with its tile"
    fi
else
    lab_fail "no tooltip after resting on a tile"
fi

lab_close_window "$W" || true
lab_wait_exit "$HOST" 15 || true
