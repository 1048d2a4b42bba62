#!/usr/bin/env bash
# kovil-find against three simulated cameras with hostile texts, in a
# network namespace of its own (loopback only): each format read back with a
# real parser, the exit statuses, no network at all, SIGINT and SIGTERM
# mid-run, and a reader that goes away (kovil-find -w | head -1).
set -euo pipefail
source "${KOVIL_LAB:?}/lab.sh"
lab_begin KOVIL_FIND KOVIL_SIM
PY=/usr/bin/python3
HERE=$(cd "$(dirname "$0")" && pwd)
check() { "$PY" "$HERE/find_checks.py" "$@"; }
# The sort key of text that is not UTF-8 follows the character set; the
# cameras' names here are UTF-8, so any locale gives the same order.
export LC_ALL=C

# Cameras whose texts attack a terminal, a spreadsheet and a UTF-8 reader.
CONFIG=$LAB_DIR/cameras.json
"$PY" "$KOVIL_LAB/hostile_cameras.py" listing "$CONFIG"

lab_ns_loopback app
SIM_LOG=$LAB_DIR/sim.jsonl
lab_ns_bg app "$LAB_DIR/sim.out" "$KOVIL_SIM" --config "$CONFIG" --log "$SIM_LOG" >/dev/null
lab_must "the simulated cameras listen" lab_wait_for 10 grep -q '^ready' "$LAB_DIR/sim.out"

# Runs kovil-find in the namespace: stdout and stderr to $OUT and $ERR,
# the exit status in $STATUS, the seconds it took in $TOOK.
OUT=$LAB_DIR/out
ERR=$LAB_DIR/err
find_run() {
  local started=$EPOCHREALTIME
  STATUS=0
  lab_ns_exec app timeout 20 "$KOVIL_FIND" "$@" >"$OUT" 2>"$ERR" || STATUS=$?
  TOOK=$(lab_elapsed "$started" "$EPOCHREALTIME")
}
no_stderr() { [[ ! -s $ERR ]] || { cat "$ERR" >&2; return 1; }; }

find_run -f json -t 1.5
lab_check "json: exit 0 after about 1.5 s ($TOOK s)" eval '((STATUS == 0)) && lab_between "$TOOK" 0 1.4 2.5'
lab_check "json: the fields read back as sent, sorted as the window's tiles" check json "$OUT" "$CONFIG"
lab_check "json: nothing on stderr" no_stderr
cp "$OUT" "$LAB_DIR/listing.json"

find_run -f csv -t 1
lab_check "csv: exit 0" test "$STATUS" -eq 0
lab_check "csv: RFC 4180 read back, formulas guarded" check csv "$OUT" "$CONFIG"

find_run -t 1
lab_check "table: exit 0" test "$STATUS" -eq 0
lab_check "table: no raw control byte, columns by display width" check table "$OUT" "$CONFIG"
lab_check "table: ESC shown as \\x1b" grep -qF '\x1b]0;pwned\x07\x1b[2J' "$OUT"
lab_check "table: stdout holds only the listing" eval '! grep -q recvfrom "$OUT"'

# Exit statuses and one clear line on stderr.
find_run --format xml
lab_check "a usage error: exit 2, one line on stderr, nothing on stdout" \
  eval '((STATUS == 2)) && [[ $(wc -l <"$ERR") -eq 1 && ! -s $OUT ]] && grep -q "^kovil-find: " "$ERR"'
find_run -a 10.1.5
lab_check "a refused address: exit 2 and the Detect Camera dialog's reason" \
  eval '((STATUS == 2)) && [[ $(cat "$ERR") == "kovil-find: \"10.1.5\" is no address or range; type one like 10.1.5.20, 10.1.5.0/24, 10.1.5.10-10.1.5.40 or 10.1.5.10-40" && ! -s $OUT ]]'
find_run -a 10.1.0.0/16
lab_check "a range too wide: exit 2 and the dialog's reason" \
  eval '((STATUS == 2)) && [[ $(cat "$ERR") == "kovil-find: 10.1.0.0/16 holds 65,536 hosts; at most 1,024 can be swept" ]]'
find_run --help
lab_check "--help: usage on stdout, exit 0" eval '((STATUS == 0)) && grep -q "^Usage: kovil-find" "$OUT" && no_stderr'
VERSION=$(sed -nE 's/^project\(KovilDiscovery VERSION ([0-9.]+).*/\1/p' "$HERE/../../CMakeLists.txt")
find_run --version
lab_check "--version: \"kovil-find $VERSION\", exit 0" \
  eval '((STATUS == 0)) && [[ $(cat "$OUT") == "kovil-find $VERSION" ]]'

# No socket to be had: a preloaded socket() that refuses.
cat >"$LAB_DIR/no_socket.cpp" <<'CPP'
#include <cerrno>
extern "C" int socket(int, int, int)
{
    errno = EACCES;
    return -1;
}
CPP
c++ -shared -fPIC -o "$LAB_DIR/no_socket.so" "$LAB_DIR/no_socket.cpp"
STATUS=0
lab_ns_exec app env LD_PRELOAD="$LAB_DIR/no_socket.so" "$KOVIL_FIND" -t 1 >"$OUT" 2>"$ERR" || STATUS=$?
lab_check "no socket: exit 2 and one line ($(head -c 80 "$ERR"))" \
  eval '((STATUS == 2)) && [[ $(wc -l <"$ERR") -eq 1 && ! -s $OUT ]]'

# Nobody answers: an empty namespace of its own.
lab_ns_loopback empty
STATUS=0
lab_ns_exec empty "$KOVIL_FIND" -t 1 -f json >"$OUT" 2>"$ERR" || STATUS=$?
lab_check "no camera: exit 1, an empty array, no error" \
  eval '((STATUS == 1)) && [[ $(tr -d "[:space:]" <"$OUT") == "[]" ]] && no_stderr'
# No network at all: loopback down, no route even for the broadcast.
started=$EPOCHREALTIME
lab_ns_new offline --down
STATUS=0
lab_ns_exec offline "$KOVIL_FIND" -t 1 >"$OUT" 2>"$ERR" || STATUS=$?
TOOK=$(lab_elapsed "$started" "$EPOCHREALTIME")
lab_check "no network: exit 1 after the time-out ($TOOK s), no error" \
  eval '((STATUS == 1)) && lab_between "$TOOK" 0 0.9 2 && no_stderr'

# SIGINT and SIGTERM end the run as if its time had run out.
answered() { (($(grep -c '"event": "reply"' "$SIM_LOG") >= $1)); }
replies=$(grep -c '"event": "reply"' "$SIM_LOG")
for sig in INT TERM; do
  lab_ns_bg_split app "$OUT" "$LAB_DIR/bg.err" "$KOVIL_FIND" -t 60 -f json >/dev/null
  pid=$LAB_PID
  lab_wait_for 5 answered $((replies + 3)) || true
  replies=$(grep -c '"event": "reply"' "$SIM_LOG")
  sleep 0.3
  started=$EPOCHREALTIME
  kill -"$sig" "$pid"
  lab_wait_exit "$pid" 5 || true
  TOOK=$(lab_elapsed "$started" "$EPOCHREALTIME")
  lab_check "SIG$sig mid-listing: exit 0 within $TOOK s, the listing printed whole" \
    eval '[[ $LAB_STATUS == 0 ]] && lab_between "$TOOK" 0 0 1.5 && cmp -s "$OUT" "$LAB_DIR/listing.json" && [[ ! -s $LAB_DIR/bg.err ]]'
done

# A reader that has gone ends the watch, although nothing more is written.
started=$EPOCHREALTIME
statuses=$(lab_ns_exec app bash -c '
  timeout 10 "$0" -w 2>"$1" | head -1 >"$2"; echo "${PIPESTATUS[*]}"' "$KOVIL_FIND" "$ERR" "$OUT")
TOOK=$(lab_elapsed "$started" "$EPOCHREALTIME")
lab_check "kovil-find -w | head -1: one line, then kovil-find ends quietly ($statuses, $TOOK s)" \
  eval '[[ $statuses == "0 0" ]] && lab_between "$TOOK" 0 0 3 && [[ $(wc -l <"$OUT") -eq 1 ]] && no_stderr'
lab_check "that line is an added event" eval 'grep -q "^{\"event\":\"added\"," "$OUT"'
