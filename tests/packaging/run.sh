#!/usr/bin/env bash
# Runs the package tests and adds up their counts ("N passed, M failed"):
#   deb_test.sh         the .deb, its validators, a reproducible second build
#   clean_root_test.sh  that .deb on a clean Debian 12 root (root only)
#   installer_test.sh   the Windows setup program under wine (root only;
#                       KOVIL_SKIP_WINDOWS=1 leaves it out)
# A test that is skipped (77, not root) counts as none.
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../lab/tally.sh"
out=$(mktemp -d "${TMPDIR:-/tmp}/kovil-packages.XXXXXX")
trap 'rm -rf "$out"' EXIT

# Each with its time, which the CI budget is reckoned from.
timed() {
    local name=$1 start=$SECONDS
    shift
    echo "== $name"
    tally_run "$name" "$@"
    echo "== $name: $((SECONDS - start)) s"
}

timed deb_test env KOVIL_DEB_OUT="$out" bash "$here/deb_test.sh"
deb=$(find "$out" -name '*.deb' | head -n 1)
timed clean_root_test bash "$here/clean_root_test.sh" ${deb:+"$deb"}
if [[ -z ${KOVIL_SKIP_WINDOWS:-} ]]; then
    timed installer_test bash "$here/installer_test.sh"
fi
tally_summary
