#!/usr/bin/env bash
# Installs what is missing, builds, and starts Kovil Discovery on this
# machine's network. With --demo it runs against simulated cameras in a
# private network namespace instead (needs root).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
demo=false
if [[ "${1:-}" == "--demo" ]]; then
    demo=true
    shift
fi
"$root/scripts/install-deps.sh"
# The tests need packages that running does not; scripts/test.sh builds them.
"$root/scripts/build.sh" -DKOVIL_BUILD_TESTS=OFF
if $demo; then
    exec "$root/scripts/demo.sh" "$@"
fi
exec "$root/build/app/kovil-discovery" "$@"
