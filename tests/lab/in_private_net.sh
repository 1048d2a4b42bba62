#!/bin/sh
# Runs a test program in a network namespace of its own that has only
# loopback, with a route for the limited broadcast, so that nothing it
# sends leaves the machine. The namespace ends with the program.
if [ "$(id -u)" -ne 0 ]; then
    echo "skipped: a private network namespace needs root" >&2
    exit 77
fi
if ! unshare -n true 2>/dev/null; then
    echo "skipped: unshare -n is not permitted here" >&2
    exit 77
fi
exec unshare -n sh -c '
    ip link set lo up &&
    ip route add 255.255.255.255/32 dev lo src 127.0.0.1 &&
    exec "$0" "$@"' "$@"
