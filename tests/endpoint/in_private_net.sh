#!/bin/sh
# The endpoint tests' CMakeLists names this path; the helper is the lab's.
exec sh "$(dirname "$0")/../lab/in_private_net.sh" "$@"
