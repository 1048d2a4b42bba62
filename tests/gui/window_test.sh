#!/usr/bin/env bash
# The main window and the command line of the real program: title, size and
# minimum size with and without a window manager, the pane and the blank page
# on screen, closing it as a user does, and the toolkit's own options, which
# must end the program before it opens a window or sends a datagram.
set -euo pipefail
source "${KOVIL_LAB:?}/lab.sh"
lab_begin KOVIL_APP KOVIL_ARTIFACTS
TITLE='^Kovil Discovery$'
PANE=230
GREY=(32 32 32)
BLUE=(0 102 153)

lab_ns_loopback app
lab_xvfb

LISTEN_LOG=$LAB_DIR/listen.log
lab_ns_bg app "$LISTEN_LOG" /usr/bin/python3 "$KOVIL_LAB/listen.py" 300 >/dev/null
lab_must "listener bound to 0.0.0.0:4000" lab_wait_for 10 grep -q '^ready' "$LISTEN_LOG"

datagrams() { grep -c '^datagram' "$LISTEN_LOG" || true; }
more_datagrams() { (($(datagrams) > $1)); }

# Starts the program with stdout and stderr in files of their own; sets
# APP_PID, APP_OUT, APP_ERR.
RUNS=0
start_app() {
  RUNS=$((RUNS + 1))
  APP_OUT=$LAB_DIR/app$RUNS.out
  APP_ERR=$LAB_DIR/app$RUNS.err
  lab_ns_bg_split app "$APP_OUT" "$APP_ERR" "$KOVIL_APP" "$@" >/dev/null
  APP_PID=$LAB_PID
}

app_gone() { ! kill -0 "$APP_PID" 2>/dev/null || [[ $(cat "/proc/$APP_PID/stat" 2>/dev/null) == *") Z "* ]]; }
window_shown() { ! lab_window_gone "$TITLE"; }
no_window() { lab_window_gone "$TITLE"; }
show_geometry() { lab_xwin geometry "$1" | tr '\n' ' '; }

# Shot of the client area only; the PPM is what the checks read.
shoot() { lab_shot "$1.ppm" "$2"; }

near_white() { # PPM X Y W H MIN_SHARE: commonest colour near-white, share >= MIN
  local r g b share
  read -r r g b share < <(lab_region "${@:1:5}") || return
  echo "region $4x$5+$2+$3: $r $g $b at $share" >&2
  ((r >= 240 && g >= 240 && b >= 240)) && awk -v s="$share" -v m="$6" 'BEGIN { exit !(s >= m) }'
}

# The pane is 230 px of grey above its bar and nothing of it reaches column
# 230, where the page starts; no camera answers here, so no tiles.
pane_ok() { # PPM W H
  lab_region_is "$1" 0 0 $PANE $(($3 - 120)) "${GREY[@]}" >/dev/null &&
    near_white "$1" $PANE 0 1 "$3" 1
}
page_ok() { # PPM W H: the blank page fills everything right of the pane
  near_white "$1" $PANE 0 $(($2 - PANE)) "$3" 0.999 &&
    near_white "$1" $(($2 - 1)) 0 1 "$3" 1
}
# The blue bar spans the pane's full width at its bottom, grey right above
# it, and frames the two buttons with a 5 px strip below them.
bar_ok() { # PPM W H
  local share bar top
  read -r _ _ _ share < <(lab_region_is "$1" 1 $(($3 - 200)) 1 200 "${BLUE[@]}" 0)
  bar=$(awk -v s="$share" 'BEGIN { printf "%d", s * 200 + 0.5 }')
  top=$(($3 - bar))
  echo "bar: $bar px high, top at y $top" >&2
  ((bar >= 20 && bar <= 120)) &&
    lab_region_is "$1" 0 "$top" $PANE 1 "${BLUE[@]}" >/dev/null &&
    lab_region_is "$1" 0 $((top - 1)) $PANE 1 "${GREY[@]}" >/dev/null &&
    lab_region_is "$1" 0 $(($3 - 5)) $PANE 5 "${BLUE[@]}" >/dev/null
}
layout_ok() { pane_ok "$@" && page_ok "$@" && bar_ok "$@"; }
# Takes shots until the layout has been painted; the last one stays.
shot_settled() { shoot "$1" "$2" 2>/dev/null && layout_ok "$1.ppm" "$3" "$4" 2>/dev/null; }
settled_shot() { lab_wait_for 10 shot_settled "$@"; } # BASE WID W H

# -------------------------------------------- first run, no window manager
start_app
WID=$(lab_wait_window "$TITLE" 20) || WID=
lab_must "title reads \"Kovil Discovery\"" test -n "$WID"
lab_check "window is 1440 x 810 at 0,0 (got $(show_geometry "$WID"))" \
  lab_geometry_has "$WID" "size 1440 810" "pos 0 0"
HINTS=$(lab_xwin hints "$WID")
lab_check "window declares 1440 x 810 as its minimum size (got ${HINTS//$'\n'/, })" \
  grep -qx 'min 1440 810' <<<"$HINTS"
lab_check "start-up broadcast reaches port 4000 as 78 bytes to 255.255.255.255" \
  lab_wait_for 5 grep -q '^datagram from 127\.0\.0\.1:[0-9]* to 255\.255\.255\.255:4000 len 78$' "$LISTEN_LOG"

SHOT=$LAB_DIR/main
settled_shot "$SHOT" "$WID" 1440 810 || true
lab_keep "$SHOT.ppm" window.png
lab_check "left pane is 230 px of (32,32,32) with no tiles, column 230 belongs to the page" \
  pane_ok "$SHOT.ppm" 1440 810
lab_check "blue bar (0,102,153) across the bottom of the pane" bar_ok "$SHOT.ppm" 1440 810
lab_check "the rest of the window is the blank page, near-white" page_ok "$SHOT.ppm" 1440 810

lab_close_window "$WID"
lab_check "closing the window (WM_DELETE_WINDOW) ends the program with status 0" \
  lab_wait_exit "$APP_PID" 5 0
lab_check "stdout logged the receive attempts (\"recvfrom returned\")" \
  grep -q '^recvfrom returned ' "$APP_OUT"

# ------------------------------------------------------- the command line
# Each case: arguments, then the error line the toolkit prints ("" for help).
CLI_CASES=(
  "-h|"
  "--help|"
  "--bogus|Unknown long option 'bogus'"
  "-x|Unknown option 'x'"
  "foo|Unexpected parameter 'foo'"
)
cli_output_ok() { # ERROR_LINE
  [[ ! -s $APP_OUT ]] || { echo "stdout: $(head -3 "$APP_OUT")" >&2; return 1; }
  grep -q '^Usage: ' "$APP_ERR" &&
    grep -q 'show this help message' "$APP_ERR" &&
    grep -q 'generate verbose log messages' "$APP_ERR" &&
    if [[ -n $1 ]]; then grep -qxF "$1" "$APP_ERR"; else ! grep -q '^Un' "$APP_ERR"; fi ||
    { echo "stderr: $(cat "$APP_ERR")" >&2; return 1; }
}
for case in "${CLI_CASES[@]}"; do
  args=${case%%|*}
  error=${case#*|}
  before=$(datagrams)
  start_app "$args"
  # Either it ends or a window comes; the window would keep it running.
  lab_wait_for 15 eval 'app_gone || window_shown' || true
  lab_check "'$args': no window, ends by itself with status 255" \
    eval 'no_window && lab_wait_exit "$APP_PID" 5 255'
  lab_check "'$args': usage on stderr${error:+ after \"$error\"}, nothing on stdout" \
    cli_output_ok "$error"
  lab_check "'$args': no datagram reaches port 4000 within 1.5 s" \
    eval '! lab_wait_for 1.5 more_datagrams "$before"'
  app_gone || lab_stop "$APP_PID"
done

start_app --verbose
WID=$(lab_wait_window "$TITLE" 20) || WID=
lab_check "'--verbose' opens the same 1440 x 810 window" lab_geometry_has "$WID" "size 1440 810"
if [[ -n $WID ]]; then
  lab_close_window "$WID"
  lab_check "'--verbose': closing ends it with status 0" lab_wait_exit "$APP_PID" 5 0
fi

# ------------------------------------------- second run, under openbox
lab_openbox
start_app
WID=$(lab_wait_window "$TITLE" 20) || WID=
lab_must "window opens under openbox" test -n "$WID"
# The frame is drawn around the client; the program sizes the outside.
lab_wait_for 5 eval '[[ -n $(lab_geometry_field "$WID" frame) ]]' || true
read -r L R T B < <(lab_geometry_field "$WID" frame)
: "${L:=0}" "${R:=0}" "${T:=0}" "${B:=0}"
MIN_W=$((1440 - L - R))
MIN_H=$((810 - T - B))
lab_check "outer size is 1440 x 810 with frame $L $R $T $B (got $(show_geometry "$WID"))" \
  lab_geometry_has "$WID" "size $MIN_W $MIN_H"
HINTS=$(lab_xwin hints "$WID")
lab_check "minimum client size is 1440 x 810 less the frame (got ${HINTS//$'\n'/, })" \
  grep -qx "min $MIN_W $MIN_H" <<<"$HINTS"
xdotool windowmove "$WID" 0 0

# Requests below the minimum in one or both directions (after one above it,
# so that the first refusal shows): openbox clamps each to the minimum.
RESIZES=("1700 900" "800 600" "1000 1000" "1440 600")
GOT=()
for req in "${RESIZES[@]}"; do
  read -r w h <<<"$req"
  want_w=$((w > MIN_W ? w : MIN_W))
  want_h=$((h > MIN_H ? h : MIN_H))
  xdotool windowsize "$WID" "$w" "$h"
  lab_wait_for 5 lab_geometry_has "$WID" "size $want_w $want_h" || true
  GOT+=("$w x $h -> $(show_geometry "$WID" | sed 's/ pos.*//')")
  lab_geometry_has "$WID" "size $want_w $want_h" || break
done
lab_check "resizes below the minimum stay at it ($(IFS=';'; echo "${GOT[*]}"))" \
  lab_geometry_has "$WID" "size $want_w $want_h"

SHOT=$LAB_DIR/minimum
xdotool windowsize "$WID" "$MIN_W" "$MIN_H"
lab_wait_for 5 lab_geometry_has "$WID" "size $MIN_W $MIN_H" || true
settled_shot "$SHOT" "$WID" "$MIN_W" "$MIN_H" || true
lab_check "at the minimum the pane keeps 230 px and the page fills the rest" \
  layout_ok "$SHOT.ppm" "$MIN_W" "$MIN_H"

SHOT=$LAB_DIR/wide
xdotool windowsize "$WID" 1800 950
lab_wait_for 5 lab_geometry_has "$WID" "size 1800 950" || true
lab_check "enlarging works ($(show_geometry "$WID"))" lab_geometry_has "$WID" "size 1800 950"
settled_shot "$SHOT" "$WID" 1800 950 || true
lab_keep "$SHOT.ppm" window-wide.png
lab_check "enlarged, the pane keeps 230 px and the page widens to x 1799" \
  layout_ok "$SHOT.ppm" 1800 950

outer_width_is() { # WID N: client width plus the side frame
  local w l r
  read -r w _ < <(lab_geometry_field "$1" size)
  read -r l r _ < <(lab_geometry_field "$1" frame)
  ((w + ${l:-0} + ${r:-0} == $2))
}
wmctrl -i -r "$WID" -b add,maximized_vert,maximized_horz
lab_wait_for 5 outer_width_is "$WID" 1920 || true
lab_check "maximised, it spans the 1920 px screen ($(show_geometry "$WID"))" \
  outer_width_is "$WID" 1920

lab_close_window "$WID"
lab_check "under openbox, closing ends the program with status 0" lab_wait_exit "$APP_PID" 5 0
