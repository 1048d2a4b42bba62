#!/usr/bin/env bash
# Kovil Discovery against five simulated cameras, each with its own web
# page, in a private network namespace: nothing reaches the real network.
# One camera stops answering after 40 seconds, so its tile goes about 21
# seconds later; one sends its page to HTTPS with a certificate it made
# itself. Two more show cameras out of reach: a new camera still on its
# factory address 192.168.0.90, on the tool's wire (a card eth0 in
# 10.201.0.0/24 leads to it), and two cameras claiming 127.0.0.16. Needs
# root for the namespaces; close the window to end.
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
"$sim" --http --http-port 80 \
    --camera "ip=127.0.0.16,name=Twin,location=One address (1),serial=KV-DEMO-0006" \
    --camera "ip=127.0.0.16,name=Twin,location=One address (2),serial=KV-DEMO-0007" \
    >"$logs/twins.log" 2>&1 &
twins=$!
# The new camera: a namespace of its own on the other end of the tool's
# eth0, in another subnet, answering on-link.
wire=kovil-demo-wire-$$
ip netns add "$wire"
ip link add eth0 type veth peer name eth0 netns "$wire"
ip addr add 10.201.0.1/24 brd + dev eth0
ip link set eth0 up
# The new camera hears only the limited broadcast; sent out by eth0, it
# still reaches the cameras on this computer too.
ip route replace 255.255.255.255/32 dev eth0 src 10.201.0.1
ip -n "$wire" link set lo up
ip -n "$wire" addr add 192.168.0.90/24 dev eth0
ip -n "$wire" link set eth0 up
ip -n "$wire" route add default dev eth0
ip netns exec "$wire" "$sim" --http --http-port 80 \
    --camera "ip=192.168.0.90,name=New camera,location=Factory address,serial=KV-DEMO-0008" \
    >"$logs/foreign.log" 2>&1 &
foreign=$!
trap 'kill "$cameras" "$silent" "$secure" "$twins" "$foreign" 2>/dev/null; wait
      ip netns del "$wire" 2>/dev/null; rm -rf "$logs"' EXIT
# The tool's first broadcast goes out at once: cameras not yet listening
# would miss it and show only at the next one, 8 s later.
for log in cameras silent secure twins foreign; do
    for ((tries = 0; tries < 200; tries++)); do
        grep -q '^ready' "$logs/$log.log" && break
        sleep 0.05
    done
done
echo "Demo cameras: 127.0.0.11 to 127.0.0.16 and 192.168.0.90 (simulated, in private namespaces)"
"$app" >"$logs/app.log" 2>&1
INNER
