#!/usr/bin/env bash
# Fails when a library includes a header of a library above it, or names a
# project header in another form than "folder/file.h" from the source root
# (<ui/left_frame.h> and "../ui/web_frame.h" compile, and would hide a reach
# up). ctest runs it (label layering); run it by hand the same way:
#   scripts/check-includes.sh [ROOT]
set -uo pipefail
root=$(cd "${1:-$(dirname "$0")/..}" && pwd)

# The libraries, one a folder, lowest first: each may include its own folder
# and those before it. A new library is a new line here.
layers=(
    base
    net
    discovery
    config
    registry
    diagnosis
    core
    tiles
    trust
    ui
    app
)
# Programs beside the windows, on the libraries below them; nothing
# includes them.
beside_windows=(find)
# Folders that hold no library: their sources may include any layer.
free=(tests tools)

status=0
wrong() {
    echo "$1" >&2
    status=1
}

# Every source of the project, as FILE:LINE:TEXT of its include lines.
includes() {
    grep -rHnE '^\s*#\s*include\s*[<"]' "$@" --include='*.h' --include='*.hpp' \
        --include='*.cpp' --include='*.cc' 2>/dev/null | sed "s|^$root/||"
}

# check FOLDER ALLOWED...: each quoted include of a project folder must be of
# a folder in ALLOWED.
check_layer() {
    local folder=$1 file line text name top
    shift
    local allowed=" $* "
    while IFS=: read -r file line text; do
        [[ $text =~ \#[[:space:]]*include[[:space:]]*\"([^\"]+)\" ]] || continue
        name=${BASH_REMATCH[1]}
        top=${name%%/*}
        [[ $name == */* && -d $root/$top && " ${layers[*]} ${beside_windows[*]} " == *" $top "* ]] \
            || continue
        [[ $allowed == *" $top "* ]] \
            || wrong "wrong way: $file:$line: $folder/ may not include $name"
    done < <(includes "$root/$folder")
}

# Every folder with a CMakeLists.txt that makes a library or program is
# known here, so none goes unchecked.
known=" ${layers[*]} ${beside_windows[*]} ${free[*]} "
for list in "$root"/*/CMakeLists.txt; do
    folder=$(basename "$(dirname "$list")")
    grep -qE '^\s*add_(library|executable)\(' "$list" || continue
    [[ $known == *" $folder "* ]] \
        || wrong "unknown library: $folder/ is in no layer of scripts/check-includes.sh"
done

# The form, everywhere: no "../", no project header in angle brackets.
sources=()
for folder in "${layers[@]}" "${beside_windows[@]}" "${free[@]}"; do
    [[ -d $root/$folder ]] && sources+=("$root/$folder")
done
while IFS=: read -r file line text; do
    if [[ $text =~ \#[[:space:]]*include[[:space:]]*[\"\<](\.\.?/[^\">]*)[\"\>] ]]; then
        wrong "wrong form: $file:$line: ${BASH_REMATCH[1]} is relative; name it from the source root"
    elif [[ $text =~ \#[[:space:]]*include[[:space:]]*\<([^\>]+)\> && -f $root/${BASH_REMATCH[1]} ]]; then
        wrong "wrong form: $file:$line: <${BASH_REMATCH[1]}> is the project's; include it as \"${BASH_REMATCH[1]}\""
    fi
done < <(includes "${sources[@]}")

for ((i = 0; i < ${#layers[@]}; i++)); do
    check_layer "${layers[i]}" "${layers[@]:0:i+1}"
done
below_windows=()
for folder in "${layers[@]}"; do
    [[ $folder == ui ]] && break
    below_windows+=("$folder")
done
for folder in "${beside_windows[@]}"; do
    check_layer "$folder" "${below_windows[@]}" "$folder"
done

[[ $status -eq 0 ]] && echo "includes: every library reaches down only, every header from the source root"
exit $status
