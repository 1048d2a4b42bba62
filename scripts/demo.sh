#!/usr/bin/env bash
# Kovil Discovery against five simulated cameras, each with its own web
# page, in a private network namespace: nothing reaches the real network.
# One camera stops answering after 40 seconds, so its tile goes about 21
# seconds later; one sends its page to HTTPS with a certificate it made
# itself. Needs root for the namespace; close the window to end.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
if [[ $(id -u) -ne 0 ]]; then
    echo "The demo makes a private network namespace and needs root:" >&2
    echo "  sudo --preserve-env=DISPLAY,XAUTHORITY,WAYLAND_DISPLAY,XDG_RUNTIME_DIR $0" >&2
    exit 1
fi
app=$root/build/app/kovil-discovery
sim=$root/tools/kovil-camera-sim
[[ -x $app ]] || "$root/scripts/build.sh" -DKOVIL_BUILD_TESTS=OFF

exec sh "$root/tests/lab/in_private_net.sh" bash -s "$app" "$sim" <<'INNER'
set -euo pipefail
app=$1 sim=$2
logs=$(mktemp -d)
"$sim" --http --http-port 80 --delay 20-300 \
    --camera "ip=127.0.0.11,name=Lobby,location=Ground floor,serial=KV-DEMO-0001" \
    --camera "ip=127.0.0.12,name=Loading dock,location=North gate,serial=KV-DEMO-0002" \
    --camera "ip=127.0.0.13,name=Car park,location=Level -1,serial=KV-DEMO-0003" \
    >"$logs/cameras.log" 2>&1 &
cameras=$!
"$sim" --http --http-port 80 --silent-after 40 \
    --camera "ip=127.0.0.14,name=Warehouse,location=Aisle 7 (goes silent),serial=KV-DEMO-0004" \
    >"$logs/silent.log" 2>&1 &
silent=$!
"$sim" --http --http-port 80 --https --redirect-https \
    --camera "ip=127.0.0.15,name=Server room,location=HTTPS (self-signed),serial=KV-DEMO-0005" \
    >"$logs/secure.log" 2>&1 &
secure=$!
trap 'kill "$cameras" "$silent" "$secure" 2>/dev/null; wait; rm -rf "$logs"' EXIT
# The tool's first broadcast goes out at once: cameras not yet listening
# would miss it and show only at the next one, 8 s later.
for log in cameras silent secure; do
    for ((tries = 0; tries < 200; tries++)); do
        grep -q '^ready' "$logs/$log.log" && break
        sleep 0.05
    done
done
echo "Demo cameras: 127.0.0.11 to 127.0.0.15 (simulated, in a private namespace)"
"$app" >"$logs/app.log" 2>&1
INNER
