#!/bin/sh
# Runs a program in a network namespace of its own whose cards the
# enumeration tests know, then ends the namespace with it:
#   lo    127.0.0.1/8                                       loopback
#   eth0  10.210.0.1/24 (no broadcast address set),
#         10.214.0.1/32 and 10.215.0.1/31                   peer of eth1
#   eth1  10.211.0.5/22 brd 10.211.3.255                    peer of eth0
#   eth2  10.216.0.1/24, up, no link: its peer eth3 is down
# No route for 255.255.255.255 and no default route.
if [ "$(id -u)" -ne 0 ]; then
    echo "skipped: a private network namespace needs root" >&2
    exit 77
fi
if ! unshare -n true 2>/dev/null; then
    echo "skipped: unshare -n is not permitted here" >&2
    exit 77
fi
exec unshare -n sh -c '
    set -e
    ip link set lo up
    ip link add eth0 type veth peer name eth1
    ip link add eth2 type veth peer name eth3
    ip addr add 10.210.0.1/24 dev eth0
    ip addr add 10.214.0.1/32 dev eth0
    ip addr add 10.215.0.1/31 dev eth0
    ip addr add 10.211.0.5/22 brd + dev eth1
    ip addr add 10.216.0.1/24 dev eth2
    ip link set eth0 up
    ip link set eth1 up
    ip link set eth2 up
    # The kernel marks a link up a moment later; until then it is not running.
    tries=0
    until ip -o link show eth0 | grep -q "state UP" && ip -o link show eth1 | grep -q "state UP"; do
        tries=$((tries + 1))
        [ $tries -lt 50 ] || { echo "the cards did not come up" >&2; exit 1; }
        sleep 0.1
    done
    set +e
    exec "$0" "$@"' "$@"
