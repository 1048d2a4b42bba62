#!/usr/bin/env bash
# Fails when a library includes a header of a library above it. The
# libraries, lowest first: each may include its own folder and those before.
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
layers=(base net discovery config registry diagnosis core tiles trust ui app)

# kovil-find stands beside the windows on the libraries below them; no
# layer lists it, so nothing may include it.
beside=(find)
below_windows="base|net|discovery|config|registry|diagnosis|core|tiles"

status=0
# check FOLDER ALLOWED: ALLOWED is the folders it may include, a|b|c.
check() {
    local folder=$1 allowed=$2 hit
    while IFS= read -r hit; do
        echo "wrong way: $hit" >&2
        status=1
    done < <(grep -HnE '^\s*#\s*include\s+"[a-z_]+/' -r "$root/$folder" --include='*.h' --include='*.cpp' \
        | grep -vE "#\s*include\s+\"($allowed)/" \
        | sed "s|^$root/||")
}
for ((i = 0; i < ${#layers[@]}; i++)); do
    check "${layers[i]}" "$(IFS='|'; echo "${layers[*]:0:i+1}")"
done
for folder in "${beside[@]}"; do
    check "$folder" "$below_windows|$folder"
done
[[ $status -eq 0 ]] && echo "includes: every library reaches down only"
exit $status
