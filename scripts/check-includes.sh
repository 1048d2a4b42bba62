#!/usr/bin/env bash
# Fails when a library includes a header of a library above it. The
# libraries, lowest first: each may include its own folder and those before.
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
layers=(base discovery registry tiles ui app)

status=0
for ((i = 0; i < ${#layers[@]}; i++)); do
    folder=${layers[i]}
    allowed=$(IFS='|'; echo "${layers[*]:0:i+1}")
    while IFS= read -r hit; do
        echo "wrong way: $hit" >&2
        status=1
    done < <(grep -HnE '^\s*#\s*include\s+"[a-z_]+/' -r "$root/$folder" --include='*.h' --include='*.cpp' \
        | grep -vE "#\s*include\s+\"($allowed)/" \
        | sed "s|^$root/||")
done
[[ $status -eq 0 ]] && echo "includes: every library reaches down only"
exit $status
