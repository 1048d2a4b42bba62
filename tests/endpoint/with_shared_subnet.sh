#!/bin/sh
# Runs a program in a network namespace of its own with two cards on one
# subnet, each a veth whose peer has no address, so that nothing answers
# ARP and whatever a card sends shows on its peer alone:
#   eth0  10.220.0.1/22 brd 10.220.3.255   peer tap0
#   eth1  10.220.0.2/22 brd 10.220.3.255   peer tap1
# The reverse-path filter is off, so datagrams from the subnet reach the
# socket by either card. The namespace ends with the program.
[ -n "${BASH_VERSION:-}" ] || exec bash "$0" "$@"
source "$(dirname "$0")/../lab/lab.sh"
lab_require_root "a private network namespace"
lab_init || exit
lab_ns_new shared || exit
ns=$(lab_ns shared)
ip netns exec "$ns" sysctl -q -w net.ipv4.conf.all.rp_filter=0 net.ipv4.conf.default.rp_filter=0 ||
    exit
for n in 0 1; do
    ip -n "$ns" link add eth$n type veth peer name tap$n &&
        ip -n "$ns" addr add 10.220.0.$((n + 1))/22 brd + dev eth$n &&
        ip -n "$ns" link set tap$n up &&
        ip -n "$ns" link set eth$n up || exit
done
# The kernel marks a link up a moment later; until then it is not running.
up() { ip -n "$ns" -o link show "$1" | grep -q "state UP"; }
lab_wait_for 5 eval 'up eth0 && up eth1' || { echo "the cards did not come up" >&2; exit 1; }
lab_ns_exec shared "$@"
