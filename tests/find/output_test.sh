#!/usr/bin/env bash
# What kovil-find writes when the answers or the output are hostile, in a
# network namespace of its own (loopback only): one answer with a name of
# 65,000 control bytes among 200 cameras (the table stays small, JSON and
# CSV keep the name whole), an answer with an empty "ip" (never listed nor
# announced), SIGTERM while a write is blocked on a slow reader (the write
# goes on, every line comes, exit 0), and --help and --version into a full
# disk (exit 2 and why).
set -euo pipefail
source "${KOVIL_LAB:?}/lab.sh"
lab_begin KOVIL_FIND KOVIL_SIM
PY=/usr/bin/python3
export LC_ALL=C.UTF-8

# --help and --version need no network.
for option in --help --version; do
  status=0
  "$KOVIL_FIND" "$option" >/dev/full 2>"$LAB_DIR/full.err" || status=$?
  what=${option#--}
  lab_check "$option into a full disk: exit 2 ($status) and the reason" eval \
    '((status == 2)) && [[ $(<"$LAB_DIR/full.err") == "kovil-find: cannot write the $what: No space left on device" ]]'
done

lab_ns_loopback app
# A name of 65,000 bytes 0x01 fills one datagram: only "raw" sends it so.
CONFIG=$LAB_DIR/hostile.json
"$PY" - "$CONFIG" <<'PY'
import json, sys
name = "\x01" * 65000
cameras = [
    {"ip": "127.0.0.20",
     "raw": '{"ip":"127.0.0.20","Name":"' + name + '","Location":"Hall","serial":"KV-WIDE"}'},
    {"ip": "127.0.0.21", "raw": '{"ip":"","Name":"Ghost","serial":"KV-GHOST"}'},
]
with open(sys.argv[1], "w") as f:
    json.dump(cameras, f)
PY
lab_ns_bg app "$LAB_DIR/hostile.out" "$KOVIL_SIM" --config "$CONFIG" >/dev/null
lab_ns_bg app "$LAB_DIR/many.out" "$KOVIL_SIM" --count 200 --ip-base 127.1.0.1 >/dev/null
lab_must "the simulated cameras listen" lab_wait_for 10 eval \
  'grep -q "^ready" "$LAB_DIR/hostile.out" && grep -q "^ready" "$LAB_DIR/many.out"'

# run NAME ARGS...: kovil-find's output in $LAB_DIR/NAME, its status in $STATUS.
run() {
  local name=$1
  shift
  STATUS=0
  lab_ns_exec app timeout 60 "$KOVIL_FIND" "$@" >"$LAB_DIR/$name" 2>"$LAB_DIR/$name.err" ||
    STATUS=$?
}

run table -t 2.5
size=$(stat -c %s "$LAB_DIR/table")
lab_check "table: exit 0, 201 lines and ${size} bytes, not hundreds of megabytes" eval \
  '((STATUS == 0)) && (($(wc -l <"$LAB_DIR/table") == 202)) && ((size < 200000))'
lab_check "table: the wide name is cut to 64 columns, its row and the others stay narrow" \
  "$PY" - "$LAB_DIR/table" <<'PY'
import sys, unicodedata
lines = open(sys.argv[1], encoding="utf-8").read().split("\n")[:-1]
def width(text):
    return sum(0 if unicodedata.category(c) in ("Mn", "Me") else
               2 if unicodedata.east_asian_width(c) in ("W", "F") else 1 for c in text)
wide = [l for l in lines if "KV-WIDE" in l]
assert len(wide) == 1, wide
assert wide[0].startswith("\\x01" * 15 + "\u2026  "), wide[0][:80]
longest = max(width(l) for l in lines)
assert longest <= 5 * 64 + 8, longest
print("longest line: %d columns" % longest)
PY
lab_check "table: no camera without an address" eval '! grep -q KV-GHOST "$LAB_DIR/table"'

run json -t 2.5 -f json
lab_check "json: 201 cameras, the wide name whole, no camera without an address" \
  "$PY" - "$LAB_DIR/json" <<'PY'
import json, sys
cameras = json.load(open(sys.argv[1], encoding="utf-8"))
assert len(cameras) == 201, len(cameras)
wide = [c for c in cameras if c["serial"] == "KV-WIDE"]
assert wide and wide[0]["name"] == "\x01" * 65000
assert not any(c["serial"] == "KV-GHOST" or not c["addresses"] for c in cameras)
PY
run csv -t 2.5 -f csv
lab_check "csv: the wide name whole" "$PY" - "$LAB_DIR/csv" <<'PY'
import csv, sys
rows = list(csv.reader(open(sys.argv[1], newline="", encoding="utf-8")))
assert len(rows) == 202, len(rows)
assert any(r[0] == "KV-WIDE" and r[1] == "\x01" * 65000 for r in rows)
PY

run watch -w -t 3.5
lab_check "watch: exit 0, nothing added without an address, nothing lost" eval \
  '((STATUS == 0)) && (($(grep -c "\"event\":\"added\"" "$LAB_DIR/watch") == 201)) &&
   ! grep -q -e KV-GHOST -e "\"event\":\"lost\"" "$LAB_DIR/watch"'

# SIGTERM while a write waits for a reader that reads only after 4 s, in a
# namespace of plain cameras: a line longer than the pipe holds would be
# written in parts, and a signal between them interrupts nothing.
lab_ns_loopback slow
lab_ns_bg slow "$LAB_DIR/more.out" "$KOVIL_SIM" --count 3000 --ip-base 127.2.0.1 >/dev/null
lab_must "3,000 cameras listen" lab_wait_for 10 grep -q '^ready' "$LAB_DIR/more.out"
mkfifo "$LAB_DIR/pipe"
lab_bg "$LAB_DIR/slow.read" sh -c 'exec 3<"$1"; sleep 4; cat <&3' sh "$LAB_DIR/pipe" >/dev/null
reader=$LAB_PID
lab_ns_bg_split slow "$LAB_DIR/pipe" "$LAB_DIR/slow.err" "$KOVIL_FIND" -w -t 30 >/dev/null
pid=$LAB_PID
lab_must "the first lines fill the pipe and the next write waits" \
  lab_wait_for 5 grep -q pipe_write "/proc/$pid/wchan"
kill -TERM "$pid"
lab_check "SIGTERM during a blocked write: exit 0, as if the time ran out" lab_wait_exit "$pid" 20 0
lab_wait_exit "$reader" 10 || true
added=$(grep -c '"event":"added"' "$LAB_DIR/slow.read" || true)
lab_check "every line written: $added added of 3,000" test "$added" -eq 3000
lab_check "and no error ($(head -c 100 "$LAB_DIR/slow.err"))" test ! -s "$LAB_DIR/slow.err"
