# Sourced inside a benchmark's namespace.
#   sim_start_ready OUT SIMULATOR [OPTION...]
# Starts the camera simulator with its standard error in OUT and waits up
# to 20 s for it to say it is ready; it is ended when the calling shell
# exits. Sets $cameras to its pid.
sim_start_ready() {
    local out=$1
    shift
    "$@" >/dev/null 2>"$out" &
    cameras=$!
    trap 'kill "$cameras" 2>/dev/null || true; wait "$cameras" 2>/dev/null || true' EXIT
    local deadline=$((SECONDS + 20))
    until grep -qs '^ready:' "$out"; do
        if ! kill -0 "$cameras" 2>/dev/null || ((SECONDS >= deadline)); then
            echo "simulator did not start:" >&2
            cat "$out" >&2
            exit 1
        fi
        sleep 0.05
    done
}
