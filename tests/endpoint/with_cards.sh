#!/bin/sh
# Runs a program in a network namespace of its own whose cards the
# enumeration tests know, then ends the namespace with it:
#   lo    127.0.0.1/8                                       loopback
#   eth0  10.210.0.1/24 (no broadcast address set),
#         10.214.0.1/32 and 10.215.0.1/31                   peer of eth1
#   eth1  10.211.0.5/22 brd 10.211.3.255                    peer of eth0
#   eth2  10.216.0.1/24, up, no link: its peer eth3 is down
# No route for 255.255.255.255 and no default route.
[ -n "${BASH_VERSION:-}" ] || exec bash "$0" "$@"
source "$(dirname "$0")/../lab/lab.sh"
lab_require_root "a private network namespace"
lab_init || exit
lab_ns_new cards || { echo "SKIP: no network namespace can be made here" >&2; exit 77; }
ns=$(lab_ns cards)
ip -n "$ns" link add eth0 type veth peer name eth1 &&
    ip -n "$ns" link add eth2 type veth peer name eth3 &&
    ip -n "$ns" addr add 10.210.0.1/24 dev eth0 &&
    ip -n "$ns" addr add 10.214.0.1/32 dev eth0 &&
    ip -n "$ns" addr add 10.215.0.1/31 dev eth0 &&
    ip -n "$ns" addr add 10.211.0.5/22 brd + dev eth1 &&
    ip -n "$ns" addr add 10.216.0.1/24 dev eth2 &&
    ip -n "$ns" link set eth0 up &&
    ip -n "$ns" link set eth1 up &&
    ip -n "$ns" link set eth2 up || exit
# The kernel marks a link up a moment later; until then it is not running.
up() { ip -n "$ns" -o link show "$1" | grep -q "state UP"; }
lab_wait_for 5 eval 'up eth0 && up eth1' || { echo "the cards did not come up" >&2; exit 1; }
lab_ns_exec cards "$@"
