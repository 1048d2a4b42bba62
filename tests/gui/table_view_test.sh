#!/usr/bin/env bash
# The table view and the filter, on the real window fed through the panel
# host: switching and back with Ctrl+T and the menu, the choice kept across
# a restart, a header click that sorts addresses as numbers, a filter that
# keeps only matching cameras in both views, Copy All Cameras of the rows
# shown, a camera that expires while filtered out, the selection kept on a
# camera whose row moves, and Return on a row opening its page.
set -euo pipefail
source "${KOVIL_LAB:?}/lab.sh"
lab_require_tools Xvfb xdotool xclip import convert
lab_begin KOVIL_PANEL_HOST KOVIL_ARTIFACTS

lab_xvfb
lab_ns_loopback net

SHOT=$LAB_DIR/now.ppm
FED=$LAB_DIR/fed
mkfifo "$LAB_DIR/feed"
start_host() {
    HOST=$(lab_ns_bg net "$LAB_DIR/host-$1.log" "$KOVIL_PANEL_HOST" "$LAB_DIR/feed")
    W=$(lab_wait_window '^Kovil Discovery$' 30) || lab_die "no main window"
}
exec {FEED}<>"$LAB_DIR/feed"
camera() { # NAME LOCATION IP SERIAL
    local line
    printf -v line '{"ip":"%s","Name":"%s","Location":"%s","serial":"%s"}' "$3" "$1" "$2" "$4"
    echo "$line" >>"$FED"
    echo "$line" >&"$FEED"
}
clock() { echo "@clock $1" >&"$FEED"; }
shot() { lab_shot "$SHOT" "$W"; }
key() { xdotool key "$@"; }
clipboard() { timeout 5 xclip -o -selection clipboard 2>/dev/null; }
# The names in the clipboard's rows, in order, after Copy All Cameras from
# the menu of the list's empty part (its first command there).
copied_names() { clipboard | tail -n +2 | cut -f1 | paste -sd, -; }
copy_all() { # X Y: a point of the list with no camera under it
    printf '' | xclip -selection clipboard
    xdotool mousemove --window "$W" "$1" "$2" click 3
    sleep 0.5
    key Down Return
    lab_wait_for 5 test -n "$(clipboard)" >/dev/null || true
}
names_are() { # DESC WANT X Y
    local seen
    copy_all "$3" "$4"
    seen=$(copied_names)
    if [[ $seen == "$2" ]]; then lab_pass "$1"; else lab_fail "$1: wanted '$2', copied '$seen'"; fi
}
# Light where the table is, dark where tiles are: the pane at x, 400.
is_table_at() { shot && lab_region_is "$SHOT" "$1" 400 10 10 255 255 255 0.9 >/dev/null; }
# Where the left pane ends: the end of the last run of the panel's dark
# background on row 400 (the tiles' right margin, or the table's sash).
pane_right() {
    shot && python3 - "$SHOT" <<'PY'
import sys
data = open(sys.argv[1], "rb").read()
fields, pos = [], 0
while len(fields) < 4:
    while data[pos:pos + 1].isspace():
        pos += 1
    end = pos
    while not data[end:end + 1].isspace():
        end += 1
    fields.append(data[pos:end])
    pos = end
width = int(fields[1])
row = data[pos + 1 + 400 * width * 3:pos + 1 + 401 * width * 3]
dark = [row[3 * x:3 * x + 3] == bytes((32, 32, 32)) for x in range(width)]
print(max((x + 1 for x in range(width) if dark[x]), default=0))
PY
}
pane_right_is() { # LOW HIGH
    local right
    right=$(pane_right)
    echo "pane ends at $right" >&2
    ((right >= $1 && right <= $2))
}
is_tiles_at() { shot && lab_region_is "$SHOT" "$1" 400 6 10 32 32 32 0.9 >/dev/null; }

start_host 1
clock 1000
camera "Lobby east" "Ground floor" 10.0.0.100 KV-1
camera "Dock" "Yard" 10.0.0.2 KV-2
camera "Stairs" "Lobby" 10.0.0.10 KV-3
camera "Roof" "Top" 10.0.0.94 KV-4
camera "Hall" "West" 10.0.0.115 KV-5
TILES="Dock,Hall,Lobby east,Roof,Stairs"
tiles_are() { shot && [[ $(lab_read tile-runs "$SHOT") == "$1" ]]; }
lab_must "five tiles in the default tiles view" lab_wait_for 5 tiles_are \
    "10-110:96 120-220:96 230-330:96 340-440:96 450-550:96"
shot; lab_keep "$SHOT" table-0-tiles.png
lab_check "the tiles view is 230 pixels wide" pane_right_is 230 230

# Ctrl+T over the list switches; the pane grows to its columns.
xdotool mousemove --window "$W" 100 700 click 1 # below the tiles: focus, no page
key ctrl+t
lab_check "Ctrl+T shows the table" lab_wait_for 5 is_table_at 100
lab_check "the table pane is as wide as its six columns, under half the window" \
    pane_right_is 450 719
shot; lab_keep "$SHOT" table-1-table.png
lab_check "the bar stays under the table" lab_region_is "$SHOT" 2 800 2 4 0 102 153 0.9
names_are "the table's default order is the tiles'" "$TILES" 100 500

# The selection stays on its camera while its row moves: Roof, renamed,
# goes to the top and back (told, but not kept for the replays below).
rename_roof() {
    printf '{"ip":"10.0.0.94","Name":"%s","Location":"Top","serial":"KV-4"}\n' "$1" >&"$FEED"
}
roof_copied() { [[ $(timeout 5 xclip -o -selection clipboard 2>/dev/null) == 10.0.0.94 ]]; }
ctrl_c_copies_roof() {
    printf '' | xclip -selection clipboard
    key ctrl+c
    lab_wait_for 5 roof_copied
}
xdotool mousemove --window "$W" 100 106 click 1 # Roof, the fourth row
sleep 0.3
rename_roof Aardvark
sleep 1
shot; lab_keep "$SHOT" table-1b-renamed.png
lab_check "a renamed camera stays selected (Ctrl+C copies its address)" ctrl_c_copies_roof
names_are "and takes its new row" "Aardvark,Dock,Hall,Lobby east,Stairs" 100 500
xdotool mousemove --window "$W" 100 37 click 1 # Aardvark, now the first row
sleep 0.3
rename_roof Roof
sleep 1
lab_check "renamed back, it is still selected" ctrl_c_copies_roof
names_are "and back in its row" "$TILES" 100 500
drag_sash() { # TO_X
    local right
    right=$(pane_right)
    xdotool mousemove --window "$W" $((right - 3)) 400 sleep 0.2 mousedown 1 sleep 0.2 \
        mousemove --window "$W" $((($1 + right) / 2)) 400 sleep 0.2 \
        mousemove --window "$W" "$1" 400 sleep 0.2 mouseup 1 sleep 0.5
}
drag_sash 400
lab_check "the sash at the table's edge makes it narrower" pane_right_is 395 410
drag_sash 1300
lab_check "and wider, up to half the window" pane_right_is 715 720

# Header clicks: Address sorts as numbers, a second click reverses.
xdotool mousemove --window "$W" 215 12 click 1
sleep 0.5
names_are "Address sorts numerically (.2 .10 .94 .100 .115)" \
    "Dock,Stairs,Roof,Lobby east,Hall" 100 500
xdotool mousemove --window "$W" 215 12 click 1
sleep 0.5
names_are "a second click reverses it" "Hall,Lobby east,Roof,Stairs,Dock" 100 500
shot; lab_keep "$SHOT" table-2-sorted.png

# Typing over the table filters it: "lob" is in one name and one location.
xdotool mousemove --window "$W" 100 37 click 1 # selects Hall, opens nothing
sleep 0.3
xdotool type --delay 80 lob
sleep 0.7
shot; lab_keep "$SHOT" table-3-filtered.png
names_are "the filter keeps Lobby east (name) and Stairs (location), sorted" \
    "Lobby east,Stairs" 100 500

# Dock, filtered out, falls silent and expires: it is gone when the filter goes.
clock +21
grep -v KV-2 "$FED" >&"$FEED"
sleep 1.5
clock +1
sleep 2.5
xdotool mousemove --window "$W" 100 140 click 1
key Escape
sleep 0.5
names_are "Escape shows all again, without Dock, which expired meanwhile" \
    "Hall,Lobby east,Roof,Stairs" 100 500

# Return on a row opens its page as a click on its tile does.
xdotool mousemove --window "$W" 100 83 click 1 # Roof
sleep 0.3
key Return
opened() { grep -q "navigating http://10.0.0.94/" "$LAB_DIR/host-1.log"; }
lab_check "Return on a row opens its camera's page" lab_wait_for 5 opened
printf '' | xclip -selection clipboard
key ctrl+c
copied_is() { [[ $(clipboard) == "$1" ]]; }
lab_check "Ctrl+C copies the row's address" lab_wait_for 5 copied_is 10.0.0.94
xdotool mousemove --window "$W" 100 106 click 1 # Stairs
sleep 0.3
printf '' | xclip -selection clipboard
key Menu
sleep 0.5
key Down Down Down Return # Open Page, Open in Browser, Copy Address
lab_check "the menu key opens the row's menu: Copy Address" lab_wait_for 5 copied_is 10.0.0.10

# Back to tiles from the menu; typing over the tiles filters them too.
xdotool mousemove --window "$W" 100 500 click 3
sleep 0.5
key Up Return # the last command: Show as Tiles
lab_check "Show as Tiles from the menu" lab_wait_for 5 is_tiles_at 222
lab_check "the pane is back to 230 pixels" pane_right_is 230 230
xdotool mousemove --window "$W" 100 700 click 1
xdotool type --delay 80 LOB
# Stairs, selected in the table, is the selected tile too.
lab_check "the tiles filtered by \"LOB\" move to the top, two of them" \
    lab_wait_for 5 tiles_are "10-110:96 120-220:160"
shot; lab_keep "$SHOT" table-4-tiles-filtered.png
names_are "Copy All Cameras copies only the tiles shown" "Lobby east,Stairs" 100 600
xdotool mousemove --window "$W" 100 700 click 1
key Escape
lab_check "Escape restores every tile" lab_wait_for 5 tiles_are \
    "10-110:96 120-220:96 230-330:96 340-440:160"

# The choice is kept: the next start opens the table.
key ctrl+t
lab_must "table again" lab_wait_for 5 is_table_at 100
conf=$XDG_CONFIG_HOME/kovil-discovery/kovil-discovery.conf
lab_check "the configuration file keeps the table view" grep -qx 'List=Table' "$conf"
lab_close_window "$W"
lab_wait_exit "$HOST" 20 || true
start_host 2
lab_check "the next start shows the table" lab_wait_for 10 is_table_at 100
shot; lab_keep "$SHOT" table-5-restart.png
key ctrl+t
lab_check "and switching back is kept too" lab_wait_for 5 grep -qx 'List=Tiles' "$conf"
lab_close_window "$W"
lab_wait_exit "$HOST" 20 || true
