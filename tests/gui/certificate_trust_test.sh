#!/usr/bin/env bash
# A camera whose page redirects to HTTPS with a certificate it made itself,
# with the real program: the page is explained, with the fingerprint
# openssl prints, and does not load; Trust This Camera loads it; a restart,
# and the camera at another address, load it with no question; a new
# certificate under the same serial is blocked with both fingerprints;
# another serial with the same certificate is asked for again, at another
# address and at the very address the engine was told to let it through
# in this run; Forget Trusted Certificate asks again; a file that names
# the serial with the right fingerprint loads at once.
set -euo pipefail
shopt -s extglob
source "${KOVIL_LAB:?}/lab.sh"
lab_require_tools Xvfb xdotool xclip import convert openssl
lab_begin KOVIL_APP KOVIL_SIM KOVIL_ARTIFACTS

export XDG_CONFIG_HOME=$LAB_DIR/config
CONF=$XDG_CONFIG_HOME/kovil-discovery/kovil-discovery.conf
for n in 1 2; do
    openssl req -x509 -newkey rsa:2048 -nodes -days 30 -subj "/CN=camera $n" \
        -keyout "$LAB_DIR/key$n.pem" -out "$LAB_DIR/cert$n.pem" 2>/dev/null
done
print_of() { openssl x509 -noout -fingerprint -sha256 -in "$LAB_DIR/cert$1.pem" | cut -d= -f2; }
PRINT1=$(print_of 1) PRINT2=$(print_of 2)

lab_bridge
lab_host tool 10.201.0.1/24
for n in 21 22 23; do lab_host "cam$n" "10.201.0.$n/24"; done
lab_xvfb

CAM=
start_camera() { # HOST SERIAL CERT
    CAM=$(lab_ns_bg "cam$1" "$LAB_DIR/sim$1-$2-$3.out" "$KOVIL_SIM" --log "$LAB_DIR/sim$1-$2-$3.log" \
        --http --https --redirect-https \
        --tls-cert "$LAB_DIR/cert$3.pem" --tls-key "$LAB_DIR/key$3.pem" \
        --camera "ip=10.201.0.$1,name=Door $2,location=Secure,serial=$2")
    lab_must "the camera at 10.201.0.$1 listens" \
        lab_wait_for 10 grep -q '^ready:' "$LAB_DIR/sim$1-$2-$3.out"
    CAMLOG=$LAB_DIR/sim$1-$2-$3.log
}
stop_camera() { lab_stop "$CAM"; }

APP= WID= RUN=0
start_app() {
    RUN=$((RUN + 1))
    lab_ns_bg_split tool "$LAB_DIR/app$RUN.out" "$LAB_DIR/app$RUN.err" "$KOVIL_APP" >/dev/null
    APP=$LAB_PID
    WID=$(lab_wait_window '^Kovil Discovery$' 15) || lab_die "run $RUN: no main window"
    xdotool windowfocus --sync "$WID"
}
stop_app() {
    lab_close_window "$WID"
    lab_check "run $RUN ends when its window is closed" lab_wait_exit "$APP" 10 0
}
shoot() { lab_shot "$1" root; }
tile_there() { shoot "$LAB_DIR/pane.ppm" && [[ $(lab_read slots "$LAB_DIR/pane.ppm" 1) == @(tile|selected) ]]; }
open_first_tile() {
    lab_must "the camera's tile is listed" lab_wait_for 15 tile_there
    lab_click "$WID" 115 55
}
# The text of the page in the web view, through its own Select All and Copy.
page_text() {
    lab_click "$WID" 1000 700
    xdotool key ctrl+a ctrl+c
    lab_steady 3 0.3 xclip -o -selection clipboard 2>/dev/null || true
}
explained() { page_text | grep -qF "$1"; }
camera_page() { shoot "$LAB_DIR/page.ppm" && lab_read page-shows "$LAB_DIR/page.ppm" "$KOVIL_SIM" "$1" 2>/dev/null; }
# Answers of the camera's HTTPS server to the page itself.
https_pages() { lab_read pages-served "$CAMLOG" 443; }
# Tab to the page's first link, Trust This Camera, and follow it.
follow_link() { # N: the Nth link
    lab_click "$WID" 1000 700
    local i
    for ((i = 0; i < $1; i++)); do xdotool key Tab; done
    xdotool key Return
}
stored_print() { sed -n "s/^$1=//p" "$CONF" 2>/dev/null; }
forgotten() { [[ -z $(stored_print "$1") ]]; }

# 1. Asked, with the fingerprint, and the page does not load.
start_camera 21 KV-TLS-1 1
start_app
xdotool mousemove --window "$WID" 1000 700
IDLE=$(lab_steady 5 0.5 lab_xwin cursor)
open_first_tile
xdotool mousemove --window "$WID" 1000 700
if lab_wait_for 15 explained "does not trust"; then
    lab_pass "the redirecting camera's page is explained"
else
    lab_fail "no explanation page"
fi
idle_cursor() { [[ $(lab_xwin cursor) == "$IDLE" ]]; }
lab_check "the busy cursor is gone once it is shown" lab_wait_for 3 idle_cursor
shoot "$LAB_DIR/asked.ppm"
lab_keep "$LAB_DIR/asked.ppm" certificate-asked.png
TEXT=$(page_text)
printf '%s\n' "$TEXT" | sed 's/^/  page: /' | head -20
lab_check "it shows the fingerprint openssl prints ($PRINT1)" grep -qF "$PRINT1" <<<"$TEXT"
lab_check "and the camera's serial" grep -qF "KV-TLS-1" <<<"$TEXT"
lab_check "and why: signed by an unknown authority" grep -qF "signed by an unknown authority" <<<"$TEXT"
lab_check "the camera's page was not served" test "$(https_pages)" -eq 0

# 2. Trust This Camera: pinned to the serial, and the page loads.
follow_link 1
lab_check "Trust This Camera loads the camera's page" lab_wait_for 15 camera_page KV-TLS-1
lab_check "the pair is in the file" test "$(stored_print KV-TLS-1)" == "$PRINT1"
lab_keep "$LAB_DIR/page.ppm" certificate-trusted.png

# 3. Forgotten in this run: asked again, though the engine would let it by.
xdotool mousemove --window "$WID" 115 55 click 3
lab_steady 5 0.5 lab_xwin popups >/dev/null || true
shoot "$LAB_DIR/menu.ppm"
lab_keep "$LAB_DIR/menu.ppm" certificate-menu.png
# Open Page, Open in Browser, Copy Address, Forget Trusted Certificate.
xdotool key Down Down Down Down Return
lab_check "Forget Trusted Certificate takes the pair out of the file" \
    lab_wait_for 5 forgotten KV-TLS-1
open_first_tile
lab_check "the camera's page is asked for again" lab_wait_for 15 explained "does not trust"
follow_link 1
lab_check "and trusted again" lab_wait_for 15 camera_page KV-TLS-1

# 4. Another serial, the same certificate, at the very address the engine
# lets that certificate through now; the first camera's tile goes.
stop_camera
start_camera 21 KV-TLS-9 1
second_slot() { shoot "$LAB_DIR/pane.ppm" && [[ $(lab_read slots "$LAB_DIR/pane.ppm" 2) == @(tile|selected)" $1" ]]; }
lab_must "the new camera gets a tile of its own" lab_wait_for 15 second_slot tile
lab_must "the first camera's tile goes in the end" lab_wait_for 40 second_slot empty
lab_click "$WID" 115 55
lab_check "another serial with the same certificate at that address is asked for" \
    lab_wait_for 15 explained "does not trust"
lab_check "  and its page was not served" test "$(https_pages)" -eq 0
shoot "$LAB_DIR/same-host.ppm"
lab_keep "$LAB_DIR/same-host.ppm" certificate-same-host.png
stop_app
stop_camera

# 5. A restart, then the camera at another address: no question.
start_camera 22 KV-TLS-1 1
start_app
open_first_tile
lab_check "after a restart and a move, the page loads with no question" \
    lab_wait_for 15 camera_page KV-TLS-1
stop_app
stop_camera

# 6. A new certificate under the same serial: blocked, both shown.
start_camera 22 KV-TLS-1 2
start_app
open_first_tile
lab_check "a new certificate under the same serial is blocked" \
    lab_wait_for 15 explained "has changed"
shoot "$LAB_DIR/changed.ppm"
lab_keep "$LAB_DIR/changed.ppm" certificate-changed.png
TEXT=$(page_text)
lab_check "both fingerprints are shown" grep -qF "$PRINT1" <<<"$TEXT"
lab_check "  (the new one too)" grep -qF "$PRINT2" <<<"$TEXT"
lab_check "the page was not served" test "$(https_pages)" -eq 0
stop_app
stop_camera

# 7. Another serial with the same certificate at another address.
start_camera 23 KV-TLS-2 1
start_app
open_first_tile
lab_check "another serial with a trusted certificate is asked for again" \
    lab_wait_for 15 explained "does not trust"
follow_link 3
# The web view's area light all over: about:blank, no page and no text.
blank() {
    local r g b share
    shoot "$LAB_DIR/blank.ppm"
    read -r r g b share <<<"$(lab_region "$LAB_DIR/blank.ppm" 600 100 700 600)"
    ((r > 235 && g > 235 && b > 235)) && [[ $share == 1.0* ]]
}
lab_check "Cancel goes back to the blank page" lab_wait_for 10 blank
lab_check "  and trusts nothing" test -z "$(stored_print KV-TLS-2)"
stop_app

# 8. A file that names the serial with the right fingerprint.
printf '[TrustedCertificates]\nKV-TLS-2=%s\n' "$PRINT1" >>"$CONF"
start_app
open_first_tile
lab_check "a configuration file with the pair loads the page at once" \
    lab_wait_for 15 camera_page KV-TLS-2
stop_app
stop_camera
