#!/bin/sh
# Runs a test program in a network namespace of its own that has only
# loopback, with a route for the limited broadcast, so that nothing it
# sends leaves the machine. The namespace ends with the program; without
# root the program is skipped (77). The namespace is lab.sh's.
exec bash -c 'source "$0" && lab_private_run "$@"' "$(dirname "$0")/lab.sh" "$@"
