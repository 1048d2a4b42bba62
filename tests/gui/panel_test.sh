#!/usr/bin/env bash
# The camera list on screen, fed through the panel host: tile places,
# colours and order, the button bar, clicks that select a tile and open
# its page (or refuse to), misses, scrolling and expiry on the host's clock.
# Everything is read back from screenshots of the real window; pages come
# from the camera simulator's HTTP side inside the test's namespace.
set -euo pipefail
source "${KOVIL_LAB:?}/lab.sh"
lab_require_tools Xvfb xdotool import convert
lab_begin KOVIL_PANEL_HOST KOVIL_SIM KOVIL_ARTIFACTS

PAGE_SERIAL=KV-PAGE-11
ROW_BASE=100 # "Row NN" answers on 127.0.1.(100+NN)

region_is() { lab_region_is "$@" >/dev/null; } # a mismatch still tells on stderr

lab_xvfb
lab_ns_loopback net
# UDP port 0: the simulator serves pages only and leaves the broadcast to
# the FIFO. Ba's page is on 127.0.0.11, "Row NN" pages on 127.0.1.(100+NN).
lab_ns_bg net "$LAB_DIR/sim.err" "$KOVIL_SIM" --port 0 --http --http-port 80 \
    --camera "ip=127.0.0.11,name=Ba,location=Zulu hall,serial=$PAGE_SERIAL" \
    --count 100 --ip-base 127.0.1.$ROW_BASE --log "$LAB_DIR/sim.log" >/dev/null
lab_must "simulator serves its pages" lab_wait_for 20 grep -q '^ready:' "$LAB_DIR/sim.err"

mkfifo "$LAB_DIR/feed"
t_start=$(lab_now)
HOST=$(lab_ns_bg net "$LAB_DIR/host.log" "$KOVIL_PANEL_HOST" "$LAB_DIR/feed")
W=$(lab_wait_window '^Kovil Discovery$' 30) || lab_die "no main window"
echo "window after $(lab_ms_since "$t_start") ms"
geometry=$(lab_xwin geometry "$W")
lab_must "main window is 1440x810 at 0,0" [ "$geometry" = $'size 1440 810\npos 0 0' ]

exec {FEED}<>"$LAB_DIR/feed"
FED=$LAB_DIR/fed # every camera line fed, to answer again for the expiry
camera() { # NAME LOCATION IP SERIAL
    local line
    printf -v line '{"ip":"%s","Name":"%s","Location":"%s","serial":"%s"}' "$3" "$1" "$2" "$4"
    echo "$line" >>"$FED"
    echo "$line" >&"$FEED"
}
rows() { # FIRST LAST
    local i
    for ((i = $1; i <= $2; i++)); do
        camera "$(printf 'Row %02d' "$i")" Lab "127.0.1.$((ROW_BASE + i))" "KV-ROW-$i"
    done
}
clock() { echo "@clock $1" >&"$FEED"; }

SHOT=$LAB_DIR/now.ppm
shot() { lab_shot "${1:-$SHOT}" "$W"; }
tiles_are() { shot && [[ $(lab_read tile-runs "$SHOT") == "$1" ]]; }
# Waits until the pane shows tile runs WANT (column x 200: "top-end:grey").
await_tiles() { # DESC SECONDS WANT
    if lab_wait_for "$2" tiles_are "$3"; then
        lab_pass "$1"
    else
        lab_fail "$1: wanted '$3', saw '$(lab_read tile-runs "$SHOT")'"
    fi
}
click() { xdotool mousemove --window "$W" "$1" "$2" click 1; }
gets() { grep -c '"event": "http"' "$LAB_DIR/sim.log" || true; }
got_page() { grep -q "\"dst\": \"$1:80\", \"method\": \"GET\", \"path\": \"/\"" "$LAB_DIR/sim.log"; }

# Three tiles fed out of order; the clock is the host's from the start, so
# nothing expires unless the test moves it.
clock 1000
t_feed=$(lab_now)
camera Cam "West wing, floor two" 0177.0.0.11 KV-W
camera Ba "Zulu hall" 127.0.0.11 "$PAGE_SERIAL"
camera Cam East camera.local KV-E
THREE="10-110:96 120-220:96 230-330:96"
await_tiles "three tiles, 100 high with 10 between, at the next tick" 5 "$THREE"
echo "three tiles shown $(lab_ms_since "$t_feed") ms after the feed"
S3=$LAB_DIR/three.ppm
cp "$SHOT" "$S3"
lab_keep "$S3" panel-3.png

read -r blank_r blank_g blank_b blank_share < <(lab_region "$S3" 230 0 1210 810)
echo "blank web view: $blank_r $blank_g $blank_b (share $blank_share)"
blank_view() { region_is "$1" 230 0 1210 810 "$blank_r" "$blank_g" "$blank_b" 0.999; }
lab_check "web view is blank before any click" blank_view "$S3"

for top in 10 120 230; do
    lab_check "tile at y $top spans x 10 to 219" [ "$(lab_read hrow "$S3" $((top + 80)))" = "10-220" ]
    lab_check "tile at y $top is (96,96,96)" region_is "$S3" 150 $((top + 70)) 60 25 96 96 96
    lab_check "tile at y $top has white label text" \
        [ "$(lab_read white "$S3" 20 $((top + 10)) 190 60)" -ge 20 ]
done
lab_check "background (32,32,32) below the last tile" region_is "$S3" 0 340 230 400 32 32 32

# Ba sorts first by name although its location is last; the two Cams by
# location. Label widths tell the tiles apart: [name, address, location].
read -r -a r0 < <(lab_read bands "$S3" 10)
read -r -a r1 < <(lab_read bands "$S3" 120)
read -r -a r2 < <(lab_read bands "$S3" 230)
echo "label line widths: [${r0[*]}] [${r1[*]}] [${r2[*]}]"
lab_check "each label has name, address and location lines" \
    [ "${#r0[@]}${#r1[@]}${#r2[@]}" = 333 ]
lab_check "order by name: Ba, then the two Cams" \
    [ "${r0[0]:-0}" -lt "${r1[0]:-0}" -a "${r1[0]:-0}" -eq "${r2[0]:-0}" ]
lab_check "equal names by location: East before West wing" \
    [ "${r1[2]:-0}" -lt "${r2[2]:-0}" -a "${r0[2]:-0}" -gt "${r1[2]:-0}" ]

read -r bar_top buttons button_cols < <(lab_read bar "$S3")
bh=${button_cols#*+}
bh=${bh%%,*}
echo "bar top $bar_top, buttons $buttons, vertical $button_cols"
lab_check "bar covers the bottom bh+10 pixels (bh $bh)" [ "$bar_top" -eq $((810 - bh - 10)) ]
lab_check "bar is (0,102,153) at the left edge" \
    region_is "$S3" 0 "$bar_top" 4 $((bh + 10)) 0 102 153
lab_check "bar is (0,102,153) at the right edge" \
    region_is "$S3" 226 "$bar_top" 4 $((bh + 10)) 0 102 153
lab_check "buttons 109 wide at x 4 and 117" [ "$buttons" = "4+109,117+109" ]
lab_check "both buttons 5 below the bar's top, bh high" \
    [ "$button_cols" = "$((bar_top + 5))+$bh,$((bar_top + 5))+$bh" ]

# Neither address may be opened: a host name, and a leading-zero form that a
# web engine would read as octal, 127.0.0.11, where a page is waiting.
click 115 170
await_tiles "click on camera.local selects it" 3 "10-110:96 120-220:160 230-330:96"
lab_check "selected tile is (160,160,160)" region_is "$SHOT" 150 190 60 25 160 160 160
lab_check "selected tile keeps its white label text" [ "$(lab_read white "$SHOT" 20 130 190 60)" -ge 20 ]
# Misses, each next to a tile that is not selected: first gap row below the
# first tile, last gap row above the third, left and right margins, above
# the first tile, just below the last.
xdotool mousemove --window "$W" 115 110 click 1 mousemove --window "$W" 115 229 click 1 \
    mousemove --window "$W" 9 60 click 1 mousemove --window "$W" 220 280 click 1 \
    mousemove --window "$W" 115 9 click 1 mousemove --window "$W" 115 330 click 1
# A wrong hit would show at once: the click repaints.
lab_check "clicks in gaps and margins keep the selection" \
    lab_holds_for 0.5 tiles_are "10-110:96 120-220:160 230-330:96"
click 219 329 # the tile's last pixel, in its rounded corner
await_tiles "click on 0177.0.0.11 selects it" 3 "10-110:96 120-220:96 230-330:160"
# A page load would take about 0.5 s.
lab_check "neither address is requested" lab_holds_for 1.5 eval '[ "$(gets)" -eq 0 ]'
shot
lab_check "web view stays blank" blank_view "$SHOT"

t_click=$(lab_now)
click 115 60
await_tiles "click on Ba selects it" 3 "10-110:160 120-220:96 230-330:96"
if lab_wait_for 5 got_page 127.0.0.11; then
    lab_pass "Ba's page requested from 127.0.0.11, $(lab_ms_since "$t_click") ms after the click"
else
    lab_fail "no GET for Ba's page on 127.0.0.11"
fi
read -r page_r page_g page_b < <(lab_read page-colour "$KOVIL_SIM" "$PAGE_SERIAL")
page_shown() { shot && lab_read near "$SHOT" 1400 780 "$page_r" "$page_g" "$page_b" 3 2>/dev/null &&
    lab_read near "$SHOT" 700 500 "$page_r" "$page_g" "$page_b" 3; }
if lab_wait_for 10 page_shown; then
    lab_pass "web view shows Ba's page ($page_r,$page_g,$page_b), $(lab_ms_since "$t_click") ms after the click"
else
    lab_fail "web view does not show Ba's page colour ($page_r,$page_g,$page_b)"
fi
lab_keep "$SHOT" page-open.png

# The tile runs of a full pane scrolled down by OFFSET pixels (default 0,
# the top of the list), row SEL selected.
pane_rows() { # SEL [OFFSET]
    local i top out=() offset=${2:-0}
    for ((i = 0; 10 + 110 * i - offset < bar_top; i++)); do
        top=$((10 + 110 * i - offset))
        ((top + 100 > 0)) || continue
        out+=("$((top > 0 ? top : 0))-$((top + 100 < bar_top ? top + 100 : bar_top)):$((i == $1 ? 160 : 96))")
    done
    echo "${out[*]}"
}

rows 3 11
FIRST_ROWS=$(pane_rows 0)
await_tiles "a dozen tiles fill the pane down to the bar" 5 "$FIRST_ROWS"
lab_keep "$SHOT" panel-12.png

rows 12 19
# The next tick lays these out; it must be over before the list is
# scrolled. Nothing on screen shows it.
S20=$LAB_DIR/twenty.ppm
lab_check "twenty tiles: list at the top" lab_holds_for 1.5 tiles_are "$FIRST_ROWS"
cp "$SHOT" "$S20"

# One wheel step at a time, so that the offset read from where the tiles
# now begin is never ambiguous by a whole row.
offset=0
steps=0
first_full_top() {
    local run
    for run in $(lab_read tile-runs "$SHOT"); do
        ((${run%%-*} > 0)) && { echo "${run%%-*}"; return; }
    done
    echo 0
}
scrolled() { # sets delta: how far the tiles moved up since offset
    shot || return 1
    local top
    top=$(first_full_top)
    delta=$(((((10 - top - offset) % 110) + 220) % 110))
    ((delta > 0))
}
while ((offset < 110 && steps < 10)); do
    xdotool mousemove --window "$W" 115 400 click 5
    steps=$((steps + 1))
    lab_wait_for 3 scrolled || lab_die "wheel step $steps did not scroll (at offset $offset)"
    offset=$((offset + delta))
done
echo "scrolled $offset px in $steps wheel steps"
lab_check "scroll offset is a whole number of 10-pixel units ($offset)" [ $((offset % 10)) -eq 0 ]
SS=$LAB_DIR/scrolled.ppm
cp "$SHOT" "$SS"
# The first tile whose top is on screen below y 150: click its top row,
# which is content row top + 10*k.
j=0
while ((10 + 110 * j - offset < 150)); do j=$((j + 1)); done
y=$((10 + 110 * j - offset))
click 115 "$y"
if lab_wait_for 3 got_page "127.0.1.$((ROW_BASE + j))"; then
    lab_pass "scrolled by $((offset / 10)) units, a click at window y $y opens Row $j"
else
    lab_fail "scrolled by $((offset / 10)) units, a click at window y $y did not open Row $j"
fi
selected_at() { shot && [[ $(lab_read tile-runs "$SHOT") =~ (^| )$1-$(($1 + 100)):160( |$) &&
    $(lab_read tile-runs "$SHOT") != *:160*:160* ]]; }
lab_check "the tile under the pointer is the one selected" lab_wait_for 3 selected_at "$y"
lab_check "bar and buttons unchanged after scrolling" \
    lab_read same "$SS" "$bar_top" "$S20" "$bar_top" $((810 - bar_top))
lab_check "no copy of the bar above it after scrolling" [ "$(lab_read bar-above "$SS" "$bar_top")" -eq 0 ]

rows 20 99
await_tiles "a hundred tiles: the list stays where it was scrolled, selection kept" 5 \
    "$(pane_rows "$j" "$offset")"
S100=$LAB_DIR/hundred.ppm
shot "$S100"
lab_keep "$S100" panel-100.png

# Expiry: everyone but Ba answers again at 1021; at 1022 Ba is 22 s silent.
clock +21
grep -v "$PAGE_SERIAL" "$FED" >&"$FEED"
# At least one tick at 1021.
still_listed() { shot && lab_read same "$SHOT" 10 "$S100" 10 100; }
lab_check "21 s after its last answer Ba is still listed" lab_holds_for 1.5 still_listed
clock +1
t_expire=$(lab_now)
moved_up() { shot && lab_read same "$SHOT" 10 "$S100" 120 100; }
if lab_wait_for 3 moved_up; then
    lab_pass "22 s after its last answer Ba is gone, $(lab_ms_since "$t_expire") ms after the clock moved"
else
    lab_fail "Ba still listed 3 s after being 22 s silent"
fi
# One more tick: nobody else goes.
lab_check "the rest moved up one row" lab_holds_for 1.5 tiles_are "$(pane_rows $((j - 1)) "$offset")"

# At its end the list has a spare row, so the last tile stands clear of
# the bar; and the last tile is the last name.
at_end() { shot && [[ $(lab_read tile-runs "$SHOT") == *" 600-700:96" ]]; }
t_wheel=$(lab_now)
xdotool mousemove --window "$W" 115 400 click --repeat 400 --delay 2 5
if lab_wait_for 10 at_end; then
    lab_pass "scrolled to the end, the last tile is at y 600, above the bar ($(lab_ms_since "$t_wheel") ms)"
else
    lab_fail "at the end of the list the last tile is not at y 600: saw '$(lab_read tile-runs "$SHOT")'"
fi
click 115 650
lab_check "the last tile is Row 99" lab_wait_for 3 got_page 127.0.1.$((ROW_BASE + 99))

# The bounds reach the window's standard error: a flood of new serials
# fills the list (the hundred and one listed plus these pass its 20,000),
# and once everyone has been silent 22 s one tick empties it.
FULL_LINE="camera list full: new cameras are ignored until some expire"
ROOM_LINE="camera list has room again"
lines_of() { grep -cxF "$1" "$LAB_DIR/host.log" || true; }
has_lines() { [ "$(lines_of "$1")" -ge 1 ]; }
awk 'BEGIN { for (i = 0; i < 20000; i++)
    printf "{\"ip\":\"127.2.0.1\",\"Name\":\"Flood %05d\",\"serial\":\"KV-FLOOD-%05d\"}\n", i, i }' >&"$FEED"
lab_wait_for 20 has_lines "$FULL_LINE" || true
# The feed has been read; a second line would come meanwhile.
lab_check "a full list says so once on standard error" \
    lab_holds_for 1.5 eval '[ "$(lines_of "$FULL_LINE")" -eq 1 ]'
lab_check "no room line while the list is full" [ "$(lines_of "$ROOM_LINE")" -eq 0 ]
clock +22
lab_check "everyone 22 s silent: one tick empties the list" lab_wait_for 3 tiles_are ""
lab_wait_for 3 has_lines "$ROOM_LINE" || true
# Later ticks must not say it again.
lab_check "the emptied list says it has room once" \
    lab_holds_for 1.5 eval '[ "$(lines_of "$ROOM_LINE")" -eq 1 ]'
lab_check "and is not full again" [ "$(lines_of "$FULL_LINE")" -eq 1 ]

echo "total $(lab_ms_since "$t_start") ms"
lab_close_window "$W" || true
lab_wait_exit "$HOST" 15 || true
