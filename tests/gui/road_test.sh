#!/usr/bin/env bash
# The whole road of a discovery request: the real program broadcasts from a
# namespace of its own over a bridge to three simulated cameras in theirs,
# their answers become tiles, a camera that falls silent loses its tile, and
# closing the window stops the requests.
set -euo pipefail
source "${KOVIL_LAB:?}/lab.sh"
lab_require_root
lab_init
: "${KOVIL_APP:?}" "${KOVIL_SIM:?}" "${KOVIL_ARTIFACTS:?}"
mkdir -p "$KOVIL_ARTIFACTS"
PY=/usr/bin/python3

# Reads the simulators' JSON logs, the program's output and pane shots.
cat >"$LAB_DIR/road.py" <<'PY'
import collections, os, sys

sys.path.insert(0, os.environ["KOVIL_LAB"])
from shots import REQUEST, events, fail, main, read_image, slot_name


def slots(ppm):
    _, height, _ = image = read_image(ppm)
    out = []
    for i in range(6):
        if 10 + 110 * i + 92 > height:  # the slot's text-free rows run past the shot
            break
        out.append(slot_name(image, i, 0.95))
    print(" ".join(out))


def requests(start, tool, *logs):
    """Every datagram a camera got is the request, broadcast from the tool;
    the first comes at once, the second 7 to 8 s plus a cycle later."""
    start = float(start)
    firsts = []
    for log in logs:
        got = events(log, "recv")
        if len(got) < 2:
            fail("%s: %d datagrams, want at least 2" % (log, len(got)))
        for e in got:
            if bytes.fromhex(e["hex"]) != REQUEST or e["len"] != 78:
                fail("%s: not the 78-byte request: %s" % (log, e["hex"]))
            if e["dst"] != "255.255.255.255:4000":
                fail("%s: sent to %s, not broadcast to port 4000" % (log, e["dst"]))
            if e["src"].split(":")[0] != tool:
                fail("%s: came from %s, not from the tool" % (log, e["src"]))
        first, second = got[0]["time"], got[1]["time"]
        print("%s: first %.3f s after start, second %.3f s after the first"
              % (log.rsplit("/", 1)[-1], first - start, second - first))
        if not 0 <= first - start <= 1.0:
            fail("first request %.3f s after start" % (first - start))
        if not 7.0 < second - first <= 8.2:
            fail("second broadcast %.3f s after the first" % (second - first))
        firsts.append(first)
    if max(firsts) - min(firsts) > 0.05:
        fail("the cameras did not get the same first broadcast: %s" % firsts)


def last_reply(log):
    print("%.6f" % events(log, "reply")[-1]["time"])


def recv_after(when, *logs):
    late = [e for log in logs for e in events(log, "recv") if e["time"] > float(when)]
    if late:
        fail("%d requests after the program ended, first at %.3f"
             % (len(late), late[0]["time"]))


def received_lengths(out, *logs):
    """One "recvfrom returned N" line per answer, with its length; the
    receive time-outs between answers print -1."""
    with open(out) as f:
        seen = collections.Counter(
            int(line.split()[2]) for line in f if line.startswith("recvfrom returned "))
    timeouts = seen.pop(-1, 0)
    sent = collections.Counter(e["len"] for log in logs for e in events(log, "reply"))
    print("printed %s and -1 %d times; answers sent %s" % (dict(seen), timeouts, dict(sent)))
    if seen != sent:
        fail("the printed lengths differ from the answers sent")


if __name__ == "__main__":
    main(globals())
PY
road() { "$PY" "$LAB_DIR/road.py" "$@"; }


# The pane's state, one word per tile place: shots of the left 230 px.
pane_slots() {
  timeout 10 import -window root -crop 230x810+0+0 +repage -depth 8 "ppm:$LAB_DIR/pane.ppm" &&
    road slots "$LAB_DIR/pane.ppm"
}
slots_are() {
  local got
  got=$(pane_slots) || return 1
  SLOTS=$got
  [[ $got == "$1" ]]
}

tool=10.201.0.1
lab_bridge
lab_host tool $tool/24
cams=(11 12 13)
for n in "${cams[@]}"; do lab_host "cam$n" "10.201.0.$n/24"; done

# cam13 answers the first broadcast only: silent 5 s after its start, the
# next broadcast comes about 8 s after the program's start.
declare -A extra=([11]="" [12]="" [13]="--silent-after 5")
declare -A name=([11]="Road North" [12]="Road South" [13]="Road Silent")
for n in "${cams[@]}"; do
  # shellcheck disable=SC2086 # extra holds whole options
  lab_ns_bg "cam$n" "$LAB_DIR/cam$n.out" "$KOVIL_SIM" --http --log "$LAB_DIR/cam$n.log" \
    --camera "ip=10.201.0.$n,name=${name[$n]},location=Bridge $n,serial=KV-ROAD-00$n" \
    ${extra[$n]} >/dev/null
done
for n in "${cams[@]}"; do
  lab_must "camera .$n is listening" lab_wait_for 10 grep -q '^ready:' "$LAB_DIR/cam$n.out"
done
logs=()
for n in "${cams[@]}"; do logs+=("$LAB_DIR/cam$n.log"); done

lab_xvfb
start=$(lab_now)
lab_ns_bg tool "$LAB_DIR/app.err" bash -c 'exec "$1" >"$2"' app "$KOVIL_APP" "$LAB_DIR/app.out" >/dev/null
app=$LAB_PID
wid=$(lab_wait_window '^Kovil Discovery$' 10) || lab_die "no main window"
lab_must "the main window sits at 0,0" bash -c '"$1" "$2" geometry "$3" | grep -qx "pos 0 0"' \
  _ "$PY" "$KOVIL_LAB/xwin.py" "$wid"

SLOTS=
if lab_wait_for 5 slots_are "tile tile tile empty empty empty"; then
  took=$(lab_elapsed "$start" "$(lab_now)")
  lab_check "three tiles at y 10, 120 and 230 after ${took} s (at most 2.5)" lab_between "$took" 0 0 2.5
else
  lab_die "three tiles did not appear (pane: $SLOTS)"
fi
lab_screenshot "$KOVIL_ARTIFACTS/road-three-tiles.png"

# The second broadcast, 7 to 8 s after the first, reaches every camera.
second_seen() { local log; for log in "${logs[@]}"; do (($(grep -c '"recv"' "$log") >= 2)) || return 1; done; }
lab_must "a second broadcast reached every camera" lab_wait_for 12 second_seen
lab_check "each camera got exactly the 78-byte request, broadcast to port 4000, at once and again 7 to 8 s later" \
  road requests "$start" "$tool" "${logs[@]}"

# Polled about every 0.25 s; the tile went between the last shot with it
# and the first without it. The 0.1 s over 23 is for a late timer tick.
last=$(road last-reply "$LAB_DIR/cam13.log")
lab_check "the silent camera answered only the first broadcast" \
  test "$(grep -c '"reply"' "$LAB_DIR/cam13.log")" -eq 1
seen=$(lab_now) gone=
deadline=$("$PY" -c 'import sys; print(float(sys.argv[1]) + 26)' "$last")
while lab_between "$(lab_now)" "$deadline" -1e9 0; do
  shot=$(lab_now)
  state=$(pane_slots) || lab_die "no pane shot"
  if [[ $state == "tile tile empty "* ]]; then gone=$(lab_now); break; fi
  [[ $state == "tile tile tile "* ]] || lab_die "unexpected pane while waiting: $state"
  seen=$shot
  sleep 0.1
done
[[ -n $gone ]] || lab_die "the silent camera's tile was still there 26 s after its answer"
before=$(lab_elapsed "$last" "$seen") after=$(lab_elapsed "$last" "$gone")
lab_check "silent camera's tile went between ${before} and ${after} s after its answer (21 to 23)" \
  "$PY" -c 'import sys; b, a = map(float, sys.argv[1:]); sys.exit(not (a - b < 0.8 and a >= 21 and b <= 23.1))' \
  "$before" "$after"
lab_screenshot "$KOVIL_ARTIFACTS/road-two-tiles.png"

lab_close_window "$wid"
closed=$(lab_now)
lab_check "closing the window ends the program within 3 s with status 0" lab_wait_exit "$app" 3 0
ended=$(lab_now)
echo "exit took $(lab_elapsed "$closed" "$ended") s"
sizes() { local log; for log in "${logs[@]}"; do stat -c %s "$log"; done; }
before_sizes=$(sizes)
sleep 2
lab_check "no camera got anything in the 2 s after the program ended" test "$(sizes)" == "$before_sizes"
lab_check "no request reached a camera after the program ended" road recv-after "$ended" "${logs[@]}"
lab_check "stdout has one \"recvfrom returned N\" per answer, N its length" \
  road received-lengths "$LAB_DIR/app.out" "${logs[@]}"
