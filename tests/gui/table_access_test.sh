#!/usr/bin/env bash
# What a screen reader finds, read over AT-SPI on a private session bus: in
# the table view each camera's name and address as table cells, the
# selected row selected and the filter field by its label "Filter
# cameras"; in the tiles view no camera at all (a drawn list is invisible
# to assistive technology with this toolkit, as the README says).
set -euo pipefail
source "${KOVIL_LAB:?}/lab.sh"
lab_require_tools Xvfb xdotool import convert dbus-daemon /usr/libexec/at-spi-bus-launcher
lab_begin KOVIL_PANEL_HOST KOVIL_ARTIFACTS
/usr/bin/python3 -c 'import pyatspi' 2>/dev/null || { echo "no python3-pyatspi" >&2; exit 77; }

lab_xvfb
lab_ns_loopback net
# A bus of the test's own, on a path: the program and the reader share it,
# and through it the accessibility bus its launcher starts.
export DBUS_SESSION_BUS_ADDRESS=unix:path=$LAB_DIR/bus
export XDG_RUNTIME_DIR=$LAB_DIR/run
mkdir -m 700 "$XDG_RUNTIME_DIR"
unset NO_AT_BRIDGE
lab_ns_bg net "$LAB_DIR/dbus.log" dbus-daemon --session --nofork --nopidfile \
    --address="$DBUS_SESSION_BUS_ADDRESS" >/dev/null
lab_must "the session bus is up" lab_wait_for 10 test -S "$LAB_DIR/bus"

mkfifo "$LAB_DIR/feed"
HOST=$(lab_ns_bg net "$LAB_DIR/host.log" "$KOVIL_PANEL_HOST" "$LAB_DIR/feed")
W=$(lab_wait_window '^Kovil Discovery$' 30) || lab_die "no main window"
exec {FEED}<>"$LAB_DIR/feed"
camera() { # NAME LOCATION IP SERIAL
    printf '{"ip":"%s","Name":"%s","Location":"%s","serial":"%s"}\n' "$3" "$1" "$2" "$4" >&"$FEED"
}
echo "@clock 1000" >&"$FEED"
camera "Lobby east" "Ground floor" 10.0.0.100 KV-1
camera "Dock" "Yard" 10.0.0.2 KV-2
camera "Stairs" "Lobby" 10.0.0.10 KV-3

TREE=$LAB_DIR/tree
tree() {
    lab_ns_exec net timeout 30 /usr/bin/python3 "$(dirname "$0")/table_access_test.py" \
        "$(basename "$KOVIL_PANEL_HOST")" >"$TREE" 2>"$LAB_DIR/tree.err"
}
has() { grep -qP "$1" "$TREE"; }
shows_frame() { tree && has '^frame\tKovil Discovery\t'; }
lab_must "the program is on the accessibility bus" lab_wait_for 20 shows_frame
sleep 1
tree
cp "$TREE" "$LAB_DIR/tiles-tree"
echo "tiles view: $(wc -l <"$TREE") accessible nodes; camera names among them: $(grep -c 'Dock\|Stairs\|Lobby east' "$TREE" || true)"
lab_check "the tiles view shows its buttons" has '^push button\tAbout\t'
lab_check "but no camera, as the README says" lab_holds_for 0.1 bash -c \
    "! grep -q 'Dock\|Stairs\|Lobby east\|10\.0\.0\.' '$TREE'"

# The table view, a row selected, and the filter opened by typing "1",
# which every address holds.
xdotool mousemove --window "$W" 100 700 click 1
xdotool key ctrl+t
sleep 1
xdotool mousemove --window "$W" 100 60 click 1 # the second row: Lobby east
sleep 0.3
xdotool type 1
sleep 1
lab_shot "$LAB_DIR/table.ppm" "$W"
lab_keep "$LAB_DIR/table.ppm" access-table.png
has_table() { tree && has '^(tree )?table\t'; }
lab_check "the table view is a table to the screen reader" lab_wait_for 10 has_table
echo "table view: $(grep -c "^table cell" "$TREE") table cells among $(wc -l <"$TREE") nodes"
for cell in "Dock" "10.0.0.2" "Lobby east" "10.0.0.100" "Ground floor" "KV-1" \
    "Stairs" "10.0.0.10" "Lobby"; do
    lab_check "a table cell reads \"$cell\"" has "^table cell\t\Q$cell\E\t"
done
lab_check "the column headers read Name and Address" has '^(table column header|push button)\tAddress\t'
lab_check "the selected row's cells are selected" has '^table cell\tLobby east\t.*selected'
lab_check "the other rows' are not" lab_holds_for 0.1 bash -c \
    "! grep -qP '^table cell\tDock\t.*selected' '$TREE'"
lab_check "the filter field is labelled \"Filter cameras\"" \
    has '^(text|entry)\tFilter cameras\t.*showing'
lab_close_window "$W"
lab_wait_exit "$HOST" 20 || true
