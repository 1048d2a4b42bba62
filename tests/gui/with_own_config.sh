#!/usr/bin/env bash
# Runs a GUI test with a configuration folder of its own: the program keeps
# typed addresses under $XDG_CONFIG_HOME, and a test may neither start from
# the user's nor leave its own for the next run.
#   with_own_config.sh SCRIPT
set -u
dir=$(mktemp -d "${TMPDIR:-/tmp}/kovil-config.XXXXXX") || exit 1
trap 'rm -rf -- "$dir"' EXIT
XDG_CONFIG_HOME=$dir bash "$@"
