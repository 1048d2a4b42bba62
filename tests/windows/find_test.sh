#!/usr/bin/env bash
# kovil-find.exe, the console program, under wine in a private network
# namespace: the JSON and CSV listings of simulated cameras with hostile
# texts, read back with real parsers (CSV's CR LF stays CR LF), the exit
# statuses, and -o FILE replacing a file. Run by scripts/windows-test.sh, which provides KOVIL_EXE (the
# window's .exe, beside which kovil-find.exe lies), KOVIL_SIM, KOVIL_LAB and
# WINEPREFIX (an initialised prefix).
set -euo pipefail
source "${KOVIL_LAB:?}/lab.sh"
lab_begin KOVIL_EXE KOVIL_SIM WINEPREFIX
export WINEPREFIX WINEDEBUG=-all
PY=/usr/bin/python3
HERE=$(cd "$(dirname "$0")" && pwd)
FIND_EXE=$(dirname "$KOVIL_EXE")/kovil-find.exe
check() { "$PY" "$HERE/../find/find_checks.py" "$@"; }
lab_must "kovil-find.exe was built ($FIND_EXE)" test -f "$FIND_EXE"

# Wine makes the program's sockets in its server: the one of this prefix
# runs inside the namespace, started there first.
wineserver -k 2>/dev/null || true
wineserver -w
lab_ns_loopback app
lab_on_exit lab_ns_exec app wineserver -k
lab_ns_exec app wineserver --persistent=10 </dev/null >/dev/null 2>&1

CONFIG=$LAB_DIR/cameras.json
"$PY" "$KOVIL_LAB/hostile_cameras.py" wine "$CONFIG"
lab_ns_bg app "$LAB_DIR/sim.out" "$KOVIL_SIM" --config "$CONFIG" >/dev/null
SIM_PID=$LAB_PID
lab_must "the simulated cameras listen" lab_wait_for 10 grep -q '^ready' "$LAB_DIR/sim.out"

OUT=$LAB_DIR/out
ERR=$LAB_DIR/err
find_run() {
  STATUS=0
  lab_ns_exec app timeout 60 wine "$FIND_EXE" "$@" >"$OUT" 2>"$ERR" || STATUS=$?
}

find_run -f json -t 2
lab_check "json: exit 0" test "$STATUS" -eq 0
lab_check "json: the fields read back as sent, in the window's order" check json "$OUT" "$CONFIG"
find_run -f csv -t 2
lab_check "csv: exit 0" test "$STATUS" -eq 0
lab_check "csv: read back, CR LF as written (binary standard output)" check csv "$OUT" "$CONFIG"
find_run --diagnose -f json -t 2
lab_check "--diagnose: exit 0" test "$STATUS" -eq 0
lab_check "--diagnose: one JSON object: Winsock's port, the request sent, the cameras' answers" \
  lab_read holds "$OUT" 'd["port"] > 0' \
  'd["limited_broadcast"] == {"sent": True, "error": None}' \
  'd["cameras"] == 3 and d["received"]["answers"] >= 3' \
  'sorted(d["received"]["rejected"]) == ["empty", "no ip", "not JSON", "not an object", "registry full"]'
VERSION=$(sed -nE 's/^project\(KovilDiscovery VERSION ([0-9.]+).*/\1/p' "$HERE/../../CMakeLists.txt")
find_run --version
lab_check "--version: \"kovil-find $VERSION\" and LF alone, exit 0" \
  eval '((STATUS == 0)) && cmp -s "$OUT" <(printf "kovil-find %s\n" "$VERSION")'
find_run --colour
lab_check "a usage error: exit 2, one line on stderr" \
  eval '((STATUS == 2)) && [[ $(tr -d "\r" <"$ERR" | grep -c "^kovil-find: ") -eq 1 && ! -s $OUT ]]'

# -o FILE replaces FILE whole, as on Linux; here through MoveFileEx.
TARGETS=$LAB_DIR/sd/targets.json
mkdir "$LAB_DIR/sd"
printf 'old\n' >"$TARGETS"
for round in first second; do
  find_run -f prometheus -t 2 -o "Z:${TARGETS//\//\\}"
  lab_check "-f prometheus -o FILE, $round time: exit 0, nothing on standard output, FILE replaced" \
    eval '((STATUS == 0)) && [[ ! -s $OUT && $("$PY" "$HERE/../find/prometheus_checks.py" states "$TARGETS") == "-42=present KV-1=present KV-3=present" ]]'
done
lab_check "no temporary file is left beside FILE ($(ls "$LAB_DIR/sd" | tr '\n' ' '))" \
  test "$(ls "$LAB_DIR/sd")" = targets.json
find_run -w -t 3 -f prometheus -o "Z:${TARGETS//\//\\}"
lab_check "-w -t 3 -f prometheus -o FILE: exit 0, the cameras present, their last-seen file beside it" \
  eval '((STATUS == 0)) && [[ $("$PY" "$HERE/../find/prometheus_checks.py" states "$TARGETS") == "-42=present KV-1=present KV-3=present" ]] &&
        grep -q "\"KV-1\":" "$TARGETS.last-seen"'
find_run -t 1 -o 'Z:\no such folder\targets.json'
lab_check "-o into a folder that is not there: exit 2, the reason on stderr" \
  eval '((STATUS == 2)) && grep -q "^kovil-find: cannot write .*targets.json: " "$ERR"'
lab_stop "$SIM_PID"
find_run -t 1 -f json
lab_check "no camera: exit 1, an empty array" \
  eval '((STATUS == 1)) && [[ $(tr -d "[:space:]" <"$OUT") == "[]" ]]'
find_run -w -t 2 -f prometheus -o "Z:${TARGETS//\//\\}"
lab_check "with no camera answering, the watched FILE read back keeps all three as lost (exit 1)" \
  eval '((STATUS == 1)) && [[ $("$PY" "$HERE/../find/prometheus_checks.py" states "$TARGETS") == "-42=lost KV-1=lost KV-3=lost" ]]'
