# shellcheck shell=bash
# Test lab for the GUI and network tests: Xvfb, network namespaces, background
# processes, waits with deadlines and simple checks. Source it, then lab_begin
# (or lab_init). Needs root for namespaces; safe under `set -euo pipefail`.
#
#   lab_begin [VAR...]               root or skip, lab_init, each VAR set, and
#                                    $KOVIL_ARTIFACTS made if set: a test's start
#   lab_require_root [WHY]           exit 77 (skipped) unless root
#   lab_require_tools CMD...         exit 77 (skipped) unless each is on $PATH
#   lab_init                         $LAB_DIR, $LAB_TAG, cleanup traps
#   lab_on_exit CMD...               run CMD at exit (reverse order)
#   lab_check DESC CMD...            PASS/FAIL line; a failure fails the script
#   lab_must DESC CMD...             same, but a failure ends it at once
#   lab_pass MSG | lab_fail MSG | lab_die MSG
#   lab_wait_for SECONDS CMD...      poll CMD every 0.1 s; 1 on time-out
#   lab_now | lab_elapsed A B | lab_ms_since A | lab_between A B LOW HIGH
#   lab_unchanged_for SECONDS FILE...  true if no FILE changes size meanwhile
#   lab_holds_for SECONDS CMD...     true if CMD holds all along (nothing happens)
#   lab_steady SECONDS SPELL CMD...  waits for CMD's output to stay the same
#                                    for SPELL s, then prints it
#   lab_bg LOG CMD...                start CMD; prints its pid, sets $LAB_PID
#   lab_ns_bg NAME LOG CMD...        the same inside namespace NAME
#   lab_ns_bg_split NAME OUT ERR CMD...   the same, stdout and stderr apart
#   lab_wait_exit PID SECONDS [EXPECTED]   sets $LAB_STATUS
#   lab_stop PID
#   lab_xvfb | lab_openbox           $DISPLAY, $LAB_DISPLAY, $LAB_XVFB_PID
#   lab_wait_window REGEX SECONDS    prints the window id
#   lab_window_gone TITLE_REGEX      true while no such window is visible
#   lab_close_window WID | lab_click WID X Y
#   lab_xwin COMMAND ARG...          xwin.py: geometry, hints, state, icon...
#   lab_geometry_has WID LINE...     each LINE ("size W H", "pos X Y") is one
#                                    of xwin.py geometry's
#   lab_geometry_field WID NAME      prints the values of geometry's line NAME
#   lab_screenshot FILE [WID]
#   lab_shot FILE [WID [CROP]]       8-bit PPM of root or WID, CROP WxH+X+Y
#   lab_keep FILE NAME               FILE converted to $KOVIL_ARTIFACTS/NAME
#   lab_read COMMAND ARG...          readout.py: readings and checks of shots
#                                    and simulator logs (slots, unicasts...)
#   lab_pixel FILE X Y               prints "R G B"
#   lab_region FILE X Y W H          prints "R G B SHARE" of the commonest colour
#   lab_region_is FILE X Y W H R G B [MIN_SHARE]
#   lab_ns NAME                      prints the real namespace name
#   lab_ns_new NAME [--down]         a namespace, loopback up (down: nothing)
#   lab_ns_loopback NAME | lab_ns_exec NAME CMD...
#   lab_bridge [BR] | lab_host NAME ADDR/P [BR]
#   lab_card NAME BR IFACE ADDR...   another card for NAME on BR; ADDR as
#                                    `ip addr add` takes it ("brd +" or not)
#   lab_router NAME ADDR1/P ADDR2/P [BR1 [BR2]] | lab_route HOST NET VIA
#   lab_private_run CMD...           a whole script's work: CMD in a namespace
#                                    of its own, loopback only; exits with its
#                                    status (in_private_net.sh)
#
# Every namespace of the tests is made here (lab_ns_new and those built on
# it): named after the test, and deleted with whatever still runs in it.
#
# Don't set an EXIT trap of your own after lab_init: use lab_on_exit.
# Everything a test creates is written to a registry file in $LAB_DIR, not to
# shell variables, so helpers also work inside $(...) and still get cleaned up.
# Cleanup runs once, in reverse order of creation, from the shell that called
# lab_init: on exit, on INT/TERM/HUP and after a failed `set -e` command.

[[ -n ${_LAB_SOURCED:-} ]] && return 0
_LAB_SOURCED=1
_LAB_HERE=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
_LAB_PY=/usr/bin/python3 # Debian's, which has python3-xlib; pyenv's has not
_LAB_XWIN=$_LAB_HERE/xwin.py
_LAB_READOUT=$_LAB_HERE/readout.py

_lab_err() { printf 'lab: %s\n' "$*" >&2; }

_lab_ready() {
  [[ -n ${_LAB_STATE:-} && -d $_LAB_STATE ]] && return 0
  _lab_err "call lab_init first"
  return 2
}

# Runs a command and names it if it fails.
_lab_do() {
  "$@" && return 0
  local rc=$?
  _lab_err "failed ($rc): $*"
  return "$rc"
}

_lab_need_display() {
  [[ -n ${DISPLAY:-} ]] && return 0
  _lab_err "DISPLAY is not set (call lab_xvfb first)"
  return 2
}

# Sets _LAB_US from seconds such as 5, 2.5 or .25.
_lab_secs_to_us() {
  [[ $1 =~ ^([0-9]*)(\.([0-9]*))?$ && -n $1 && $1 != . ]] || {
    _lab_err "not a number of seconds: '$1'"
    return 2
  }
  local int=${BASH_REMATCH[1]:-0} frac=${BASH_REMATCH[3]:-}000000
  _LAB_US=$((10#$int * 1000000 + 10#${frac:0:6}))
}

_lab_now_us() { _LAB_NOW=${EPOCHREALTIME//[!0-9]/}; }

# Sets _LAB_STAT_STATE and _LAB_STAT_START (clock ticks since boot) of a pid.
_lab_stat() {
  local line
  read -r line 2>/dev/null <"/proc/$1/stat" || return 1
  line=${line##*) } # comm may hold spaces and parentheses
  local -a f
  read -r -a f <<<"$line"
  _LAB_STAT_STATE=${f[0]}
  _LAB_STAT_START=${f[19]}
}

# True while the process that had this pid and start time runs; a recorded
# start time guards against the pid having been reused since.
_lab_alive() {
  _lab_stat "$1" || return 1
  [[ $_LAB_STAT_STATE != Z && $_LAB_STAT_START == "$2" ]]
}
_lab_gone() { ! _lab_alive "$1" "$2"; }

_lab_register() { printf '%s\n' "$*" >>"$_LAB_STATE/cleanup"; }

_lab_register_pid() {
  local pid=$1 log=$2 start=0
  _lab_stat "$pid" && start=$_LAB_STAT_START
  _lab_register "pid $pid $start $BASHPID $log"
}

# Finds a registered pid, the latest if it was reused; sets _LAB_REC_START
# and _LAB_REC_OWNER.
_lab_lookup_pid() {
  local kind pid start owner log found=
  while read -r kind pid start owner log; do
    if [[ $kind == pid && $pid == "$1" ]]; then
      _LAB_REC_START=$start
      _LAB_REC_OWNER=$owner
      found=1
    fi
  done <"$_LAB_STATE/cleanup"
  [[ -n $found ]] && return 0
  _lab_err "pid $1 was not started by lab_bg/lab_ns_bg"
  return 1
}

_lab_kill() {
  local pid=$1 start=$2 owner=${3:-} rc=0
  _lab_alive "$pid" "$start" || return 0
  kill -TERM "$pid" 2>/dev/null
  if ! lab_wait_for "${LAB_KILL_GRACE:-3}" _lab_gone "$pid" "$start"; then
    _lab_err "pid $pid ignored SIGTERM, sending SIGKILL"
    # Silenced: bash's own "Killed" notice for its child would land here.
    {
      kill -KILL "$pid"
      lab_wait_for 2 _lab_gone "$pid" "$start" || rc=1
      if [[ $owner == "$BASHPID" ]]; then wait "$pid" || true; fi
    } 2>/dev/null
  fi
  return "$rc"
}

_lab_next_index() {
  local n=0
  [[ -f $_LAB_STATE/counter ]] && read -r n <"$_LAB_STATE/counter"
  _LAB_INDEX=$((n + 1))
  echo "$_LAB_INDEX" >"$_LAB_STATE/counter"
}

# ---------------------------------------------------------------- setup, exit

# shellcheck disable=SC2120 # WHY is for the callers that have one
lab_require_root() {
  ((EUID == 0)) && return 0
  echo "SKIP: ${0##*/} needs root for network namespaces (ip netns)${1:+: $1}" >&2
  exit 77
}

lab_require_tools() {
  local tool
  for tool in "$@"; do
    command -v "$tool" >/dev/null || { echo "SKIP: $tool is missing" >&2; exit 77; }
  done
}

lab_init() {
  if [[ -n ${_LAB_STATE:-} ]]; then
    _lab_err "lab_init called twice"
    return 2
  fi
  local parent=${TMPDIR:-/tmp}
  [[ -n ${LAB_DIR:-} && -d ${LAB_DIR:-} ]] && parent=$(cd "$LAB_DIR" && pwd)
  _LAB_TMP=$(mktemp -d "$parent/kvlab.XXXXXX") || return 1
  LAB_DIR=$_LAB_TMP
  # Not exported: a nested lab script must get a tag of its own.
  LAB_TAG=${LAB_TAG:-kv$$}
  export LAB_DIR
  _LAB_STATE=$LAB_DIR/.lab
  mkdir "$_LAB_STATE"
  : >"$_LAB_STATE/cleanup"
  : >"$_LAB_STATE/results"
  _LAB_OWNER=$BASHPID
  # Check lines go to the script's own stdout even from a redirected call.
  exec {_LAB_OUT}>&1
  trap '_lab_on_exit' EXIT
  trap 'exit 129' HUP
  trap 'exit 130' INT
  trap 'exit 143' TERM
}

# The opening of every GUI test; a variable it needs that is unset ends it.
lab_begin() {
  lab_require_root
  lab_init || exit
  local v
  for v in "$@"; do
    [[ -n ${!v:-} ]] || { _lab_err "$v is not set"; exit 2; }
  done
  [[ -z ${KOVIL_ARTIFACTS:-} ]] || mkdir -p "$KOVIL_ARTIFACTS"
}

lab_on_exit() {
  _lab_ready || return
  (($#)) || { _lab_err "usage: lab_on_exit CMD..."; return 2; }
  local q
  printf -v q '%q ' "$@"
  _lab_register "cmd $q"
}

_lab_ns_cleanup() {
  local ns=$1 pid comm
  [[ -e /run/netns/$ns ]] || return 0
  # Whatever still runs in a namespace of ours was started by this test.
  for pid in $(ip netns pids "$ns" 2>/dev/null); do
    _lab_stat "$pid" || continue
    comm=$(cat "/proc/$pid/comm" 2>/dev/null)
    _lab_err "stray pid $pid ($comm) in namespace $ns, stopping it"
    _lab_kill "$pid" "$_LAB_STAT_START"
  done
  ip netns del "$ns" 2>/dev/null || _lab_err "could not delete namespace $ns"
}

_lab_cleanup() {
  local rc=$1 kind rest pid start owner log ns line
  local -a lines
  mapfile -t lines < <(tac "$_LAB_STATE/cleanup" 2>/dev/null)
  for line in ${lines[@]+"${lines[@]}"}; do
    read -r kind rest <<<"$line"
    case $kind in
    pid)
      read -r pid start owner log <<<"$rest"
      _lab_kill "$pid" "$start" "$owner"
      if ((rc != 0)) && [[ -s $log ]]; then
        printf -- '--- last lines of %s (pid %s)\n' "$log" "$pid" >&2
        tail -n "${LAB_LOG_LINES:-20}" "$log" >&2
      fi
      ;;
    netns) _lab_ns_cleanup "$rest" ;;
    cmd) eval "$rest" ;;
    esac
  done
}

_lab_on_exit() {
  local rc=$?
  [[ ${_LAB_OWNER:-} == "$BASHPID" && -z ${_LAB_CLEANED:-} ]] || return "$rc"
  _LAB_CLEANED=1
  set +e
  trap - HUP INT TERM
  local passed failed
  passed=$(grep -c '^ok' "$_LAB_STATE/results" 2>/dev/null)
  failed=$(grep -c '^FAIL' "$_LAB_STATE/results" 2>/dev/null)
  ((failed > 0 && rc == 0)) && rc=1
  _lab_cleanup "$rc"
  if ((passed + failed > 0)); then
    echo "lab: $passed passed, $failed failed" >&"$_LAB_OUT"
  fi
  if [[ ${LAB_KEEP:-} == 1 ]]; then
    _lab_err "kept $LAB_DIR"
  elif [[ -n ${_LAB_TMP:-} && -d $_LAB_TMP ]]; then
    rm -rf -- "$_LAB_TMP"
  fi
  exit "$rc"
}

# -------------------------------------------------------------------- checks

_lab_result() { printf '%s\n' "$1" >>"$_LAB_STATE/results"; }

lab_pass() {
  _lab_ready || return
  _lab_result ok
  echo "PASS: $*" >&"$_LAB_OUT"
}

# Records a failure and goes on; the script exits non-zero at the end.
# LAB_FAIL_FAST=1 makes every failure end the script at once.
lab_fail() {
  _lab_ready || return
  _lab_result FAIL
  echo "FAIL: $*" >&"$_LAB_OUT"
  [[ ${LAB_FAIL_FAST:-} == 1 ]] && exit 1
  return 0
}

lab_die() {
  lab_fail "$@"
  exit 1
}

# Runs CMD: PASS, or the failure with its exit status handed to REPORT.
_lab_check() {
  local report=$1 desc=$2 q
  shift 2
  if "$@"; then
    lab_pass "$desc"
  else
    local rc=$?
    printf -v q '%q ' "$@"
    "$report" "$desc (exit $rc: ${q% })"
  fi
}

lab_check() {
  (($# >= 2)) || { _lab_err "usage: lab_check DESC CMD..."; return 2; }
  _lab_check lab_fail "$@"
}

# lab_check for a precondition: a failure ends the script at once.
lab_must() {
  (($# >= 2)) || { _lab_err "usage: lab_must DESC CMD..."; return 2; }
  _lab_check lab_die "$@"
}

# --------------------------------------------------------------------- waits

# Wall-clock seconds with microseconds, and arithmetic on such stamps.
lab_now() { echo "$EPOCHREALTIME"; }
# Seconds from stamp A to stamp B, to the millisecond.
lab_elapsed() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.3f\n", b - a }'; }
# Whole milliseconds since stamp A.
lab_ms_since() { local a=${1//[!0-9]/} b=${EPOCHREALTIME//[!0-9]/}; echo $(((10#$b - 10#$a) / 1000)); }
# True if A - B lies within [LOW, HIGH].
lab_between() { awk -v a="$1" -v b="$2" -v lo="$3" -v hi="$4" 'BEGIN { d = a - b; exit !(lo <= d && d <= hi) }'; }

lab_wait_for() {
  (($# >= 2)) || { _lab_err "usage: lab_wait_for SECONDS CMD..."; return 2; }
  _lab_secs_to_us "$1" || return 2
  shift
  _lab_now_us
  local end=$((_LAB_NOW + _LAB_US))
  while :; do
    "$@" && return 0
    _lab_now_us
    ((_LAB_NOW < end)) || return 1
    sleep 0.1
  done
}

_lab_sizes() { stat -c %s "$@"; }

lab_unchanged_for() {
  (($# >= 2)) || { _lab_err "usage: lab_unchanged_for SECONDS FILE..."; return 2; }
  local before
  before=$(_lab_sizes "${@:2}") || return
  sleep "$1"
  [[ $(_lab_sizes "${@:2}") == "$before" ]]
}

# True if CMD holds at every poll (each 0.1 s) for SECONDS, checked once
# more at the end: a wait for "nothing happens" that fails at once if
# something does.
lab_holds_for() {
  (($# >= 2)) || { _lab_err "usage: lab_holds_for SECONDS CMD..."; return 2; }
  _lab_secs_to_us "$1" || return 2
  shift
  _lab_now_us
  local end=$((_LAB_NOW + _LAB_US))
  while :; do
    "$@" || return 1
    _lab_now_us
    ((_LAB_NOW < end)) || break
    sleep 0.1
  done
  "$@"
}

# Waits up to SECONDS until what CMD prints has stayed the same for SPELL
# seconds (a menu placed, a pointer sprite set), then prints it.
lab_steady() {
  (($# >= 3)) || { _lab_err "usage: lab_steady SECONDS SPELL CMD..."; return 2; }
  _lab_secs_to_us "$1" || return 2
  local limit=$_LAB_US
  _lab_secs_to_us "$2" || return 2
  local spell=$_LAB_US what="$1 s for $2 s" out last since end
  shift 2
  _lab_now_us
  end=$((_LAB_NOW + limit))
  last=$("$@") || last=$'\n(failed)'
  since=$_LAB_NOW
  while :; do
    sleep 0.1
    out=$("$@") || out=$'\n(failed)'
    _lab_now_us
    if [[ $out != "$last" ]]; then
      last=$out
      since=$_LAB_NOW
    elif ((_LAB_NOW - since >= spell)) && [[ $out != *$'\n(failed)' ]]; then
      printf '%s\n' "$out"
      return 0
    fi
    ((_LAB_NOW < end)) || break
  done
  _lab_err "not steady within $what: $*"
  return 1
}

# ----------------------------------------------------------------- processes

lab_bg() {
  (($# >= 2)) || { _lab_err "usage: lab_bg LOGFILE CMD..."; return 2; }
  _lab_ready || return
  local log=$1
  shift
  # Children must not hold the script's stdout: a reader waits for its end.
  "$@" </dev/null >"$log" 2>&1 {_LAB_OUT}>&- &
  LAB_PID=$!
  _lab_register_pid "$LAB_PID" "$log"
  echo "$LAB_PID"
}

# `ip netns exec` enters the namespace and execs the command in place, so the
# recorded pid is the command's own.
lab_ns_bg() {
  (($# >= 3)) || { _lab_err "usage: lab_ns_bg NAME LOGFILE CMD..."; return 2; }
  _lab_ready || return
  local ns
  ns=$(lab_ns "$1") || return
  lab_bg "$2" ip netns exec "$ns" "${@:3}"
}

# For a program whose stdout is checked on its own. The pid stays the
# command's: the shell in between execs it.
lab_ns_bg_split() {
  (($# >= 4)) || { _lab_err "usage: lab_ns_bg_split NAME OUT ERR CMD..."; return 2; }
  lab_ns_bg "$1" "$3" sh -c 'out=$1; shift; exec "$@" >"$out"' sh "$2" "${@:4}"
}

# Waits until a process from lab_bg/lab_ns_bg has ended. Sets LAB_STATUS to
# its exit status if it was started from this shell (not inside $(...)),
# else to "". With EXPECTED, succeeds only on that status.
lab_wait_exit() {
  (($# >= 2)) || { _lab_err "usage: lab_wait_exit PID SECONDS [EXPECTED]"; return 2; }
  _lab_ready || return
  local pid=$1 rc
  LAB_STATUS=
  _lab_lookup_pid "$pid" || return 2
  lab_wait_for "$2" _lab_gone "$pid" "$_LAB_REC_START" || {
    _lab_err "pid $pid still runs after $2 s"
    return 1
  }
  if [[ $_LAB_REC_OWNER == "$BASHPID" ]]; then
    wait "$pid" 2>/dev/null && rc=0 || rc=$?
    LAB_STATUS=$rc
  fi
  [[ -z ${3:-} ]] && return 0
  [[ $LAB_STATUS == "$3" ]] && return 0
  _lab_err "pid $pid exited with status '${LAB_STATUS:-unknown}', expected $3"
  return 1
}

# Stops a process from lab_bg/lab_ns_bg before the end of the test.
lab_stop() {
  (($# == 1)) || { _lab_err "usage: lab_stop PID"; return 2; }
  _lab_ready || return
  _lab_lookup_pid "$1" || return 2
  _lab_kill "$1" "$_LAB_REC_START" "$_LAB_REC_OWNER"
}

# -------------------------------------------------------------------- display

_lab_xvfb_answers() {
  local n=$1 pid=$2 start=$3 owner
  _lab_alive "$pid" "$start" || return 0 # dead: stop waiting, caller sees it
  read -r owner 2>/dev/null <"/tmp/.X$n-lock" || return 1
  # Another server may hold this number; only ours counts.
  [[ $owner == "$pid" ]] || return 1
  timeout 5 xdpyinfo -display ":$n" >/dev/null 2>&1
}

# Xvfb removes its lock itself on SIGTERM, not after SIGKILL.
_lab_xvfb_stop() {
  local n=$1 pid=$2 start=$3 owner
  _lab_kill "$pid" "$start"
  read -r owner 2>/dev/null <"/tmp/.X$n-lock" || return 0
  [[ $owner == "$pid" ]] && rm -f "/tmp/.X$n-lock" "/tmp/.X11-unix/X$n"
  return 0
}

lab_xvfb() {
  _lab_ready || return
  local n first=$((${LAB_DISPLAY_FIRST:-100} + $$ % 400)) pid start
  for ((n = first; n < first + 100; n++)); do
    [[ -e /tmp/.X$n-lock || -e /tmp/.X11-unix/X$n ]] && continue
    Xvfb ":$n" -screen 0 "${LAB_SCREEN:-1920x1080x24}" -nolisten tcp -noreset \
      </dev/null >"$LAB_DIR/xvfb-$n.log" 2>&1 {_LAB_OUT}>&- &
    pid=$!
    start=0
    _lab_stat "$pid" && start=$_LAB_STAT_START
    lab_on_exit _lab_xvfb_stop "$n" "$pid" "$start"
    if lab_wait_for 10 _lab_xvfb_answers "$n" "$pid" "$start" && _lab_alive "$pid" "$start"; then
      DISPLAY=:$n
      LAB_DISPLAY=$n
      LAB_XVFB_PID=$pid
      export DISPLAY LAB_DISPLAY LAB_XVFB_PID
      return 0
    fi
    # Lost a race for this number, or it never answered: try the next one.
    _lab_xvfb_stop "$n" "$pid" "$start"
  done
  _lab_err "could not start Xvfb on any display from :$first"
  return 1
}

_lab_wm_running() {
  local out
  out=$(timeout 5 xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null) || return 1
  [[ $out == *"window id"* ]]
}

lab_openbox() {
  _lab_ready || return
  _lab_need_display || return
  lab_bg "$LAB_DIR/openbox.log" openbox --sm-disable >/dev/null
  lab_wait_for 10 _lab_wm_running || {
    _lab_err "openbox did not come up"
    return 1
  }
}

_lab_find_window() {
  local out
  out=$(timeout 5 xdotool search --onlyvisible --name "$1" 2>/dev/null) || return 1
  [[ -n $out ]] || return 1
  _LAB_WID=${out%%$'\n'*}
}

lab_wait_window() {
  (($# == 2)) || { _lab_err "usage: lab_wait_window TITLE_REGEX SECONDS"; return 2; }
  _lab_need_display || return
  lab_wait_for "$2" _lab_find_window "$1" || {
    _lab_err "no visible window named like '$1' within $2 s"
    return 1
  }
  echo "$_LAB_WID"
}

lab_window_gone() {
  (($# == 1)) || { _lab_err "usage: lab_window_gone TITLE_REGEX"; return 2; }
  _lab_need_display || return
  ! xdotool search --onlyvisible --name "$1" >/dev/null 2>&1
}

lab_close_window() {
  (($# == 1)) || { _lab_err "usage: lab_close_window WID"; return 2; }
  _lab_need_display || return
  "$_LAB_PY" "$_LAB_XWIN" close "$1"
}

lab_click() {
  (($# == 3)) || { _lab_err "usage: lab_click WID X Y"; return 2; }
  _lab_need_display || return
  _lab_do xdotool mousemove --window "$1" "$2" "$3" click 1
}

lab_screenshot() {
  (($# == 1 || $# == 2)) || { _lab_err "usage: lab_screenshot FILE [WID]"; return 2; }
  _lab_need_display || return
  _lab_do timeout 20 import -window "${2:-root}" "$1"
}

lab_shot() {
  (($# >= 1 && $# <= 3)) || { _lab_err "usage: lab_shot FILE [WID [CROP]]"; return 2; }
  _lab_need_display || return
  local crop=()
  [[ -n ${3:-} ]] && crop=(-crop "$3" +repage)
  # Without -depth 8 ImageMagick may write 16 bits per channel.
  _lab_do timeout 20 import -window "${2:-root}" "${crop[@]}" -depth 8 "ppm:$1"
}

lab_keep() {
  (($# == 2)) || { _lab_err "usage: lab_keep FILE NAME"; return 2; }
  [[ -n ${KOVIL_ARTIFACTS:-} ]] || { _lab_err "KOVIL_ARTIFACTS is not set"; return 2; }
  _lab_do convert "$1" "$KOVIL_ARTIFACTS/$2"
}

lab_xwin() {
  (($# >= 1)) || { _lab_err "usage: lab_xwin COMMAND ARG..."; return 2; }
  "$_LAB_PY" "$_LAB_XWIN" "$@"
}

lab_geometry_has() {
  (($# >= 2)) || { _lab_err "usage: lab_geometry_has WID LINE..."; return 2; }
  local out line
  out=$(lab_xwin geometry "$1") || return
  for line in "${@:2}"; do
    [[ $'\n'$out$'\n' == *$'\n'$line$'\n'* ]] || return 1
  done
}

lab_geometry_field() {
  (($# == 2)) || { _lab_err "usage: lab_geometry_field WID NAME"; return 2; }
  local out line
  out=$(lab_xwin geometry "$1") || return
  while read -r line; do
    [[ $line == "$2 "* ]] && echo "${line#"$2 "}"
  done <<<"$out"
  return 0
}

lab_read() {
  (($# >= 1)) || { _lab_err "usage: lab_read COMMAND ARG..."; return 2; }
  "$_LAB_PY" "$_LAB_READOUT" "$@"
}

lab_pixel() {
  (($# == 3)) || { _lab_err "usage: lab_pixel FILE X Y"; return 2; }
  "$_LAB_PY" "$_LAB_XWIN" pixel "$@"
}

lab_region() {
  (($# == 5)) || { _lab_err "usage: lab_region FILE X Y W H"; return 2; }
  "$_LAB_PY" "$_LAB_XWIN" region "$@"
}

# True if at least MIN_SHARE (default 1) of the rectangle has colour R G B.
lab_region_is() {
  (($# == 8 || $# == 9)) || { _lab_err "usage: lab_region_is FILE X Y W H R G B [MIN_SHARE]"; return 2; }
  "$_LAB_PY" "$_LAB_XWIN" region "${@:1:5}" --expect "${@:6:3}" --min-share "${9:-1}"
}

# ------------------------------------------------------------------- network

# Prints the real name of a lab namespace; a real name passes through.
lab_ns() {
  (($# == 1)) || { _lab_err "usage: lab_ns NAME"; return 2; }
  _lab_ready || return
  if [[ $1 == "$LAB_TAG"-* ]]; then echo "$1"; else echo "$LAB_TAG-$1"; fi
}

_lab_ns_add() {
  local ns=$1
  _lab_do ip netns add "$ns" || return
  _lab_register "netns $ns"
  LAB_NS=$ns
  export LAB_NS
  [[ ${2:-} == --down ]] && return 0
  _lab_do ip -n "$ns" link set lo up
}

lab_ns_new() {
  (($# == 1 || $# == 2)) && [[ ${2:---down} == --down ]] ||
    { _lab_err "usage: lab_ns_new NAME [--down]"; return 2; }
  _lab_ready || return
  local ns
  ns=$(lab_ns "$1") || return
  _lab_ns_add "$ns" "${@:2}"
}

lab_ns_exec() {
  (($# >= 2)) || { _lab_err "usage: lab_ns_exec NAME CMD..."; return 2; }
  local ns
  ns=$(lab_ns "$1") || return
  ip netns exec "$ns" "${@:2}"
}

lab_ns_loopback() {
  (($# == 1)) || { _lab_err "usage: lab_ns_loopback NAME"; return 2; }
  local ns
  ns=$(lab_ns "$1") || return
  lab_ns_new "$ns" || return
  # Without the src hint a broadcast leaves with source 0.0.0.0.
  _lab_do ip -n "$ns" route add 255.255.255.255/32 dev lo src 127.0.0.1
}

# A bridge lives in a namespace of its own, named br-NAME (default lan).
lab_bridge() {
  (($# <= 1)) || { _lab_err "usage: lab_bridge [NAME]"; return 2; }
  local br=${1:-lan} ns
  ns=$(lab_ns "br-$br") || return
  lab_ns_new "$ns" || return
  _lab_do ip -n "$ns" link add br0 type bridge || return
  _lab_do ip -n "$ns" link set br0 up || return
  echo "$br" >"$_LAB_STATE/bridge"
}

# Joins namespace NS to bridge BR with a veth pair; the inner end is IFACE,
# with the address and options of `ip addr add` that follow.
_lab_join() {
  local ns=$1 br=$2 iface=$3 brns
  brns=$(lab_ns "br-$br") || return
  [[ -e /run/netns/$brns ]] || { _lab_err "no bridge '$br' (lab_bridge $br)"; return 1; }
  _lab_next_index
  local v=v$_LAB_INDEX
  _lab_do ip -n "$brns" link add "$v" type veth peer name "$iface" netns "$ns" || return
  _lab_do ip -n "$brns" link set "$v" master br0 up || return
  _lab_do ip -n "$ns" addr add "${@:4}" dev "$iface" || return
  _lab_do ip -n "$ns" link set "$iface" up || return
  # Until the kernel marks the link up (asynchronously) it drops what is sent.
  if ! lab_wait_for 5 _lab_link_up "$ns" "$iface" || ! lab_wait_for 5 _lab_link_up "$brns" "$v"; then
    _lab_err "link $iface in $ns did not come up"
    return 1
  fi
}

_lab_link_up() {
  local out
  out=$(ip -n "$1" -o link show dev "$2" 2>/dev/null) || return 1
  [[ $out == *" state UP "* ]]
}

_lab_current_bridge() {
  _LAB_BR=lan
  [[ -f $_LAB_STATE/bridge ]] && read -r _LAB_BR <"$_LAB_STATE/bridge"
  return 0
}

lab_host() {
  (($# == 2 || $# == 3)) || { _lab_err "usage: lab_host NAME ADDR/PREFIX [BRIDGE]"; return 2; }
  _lab_ready || return
  _lab_current_bridge
  local ns br=${3:-$_LAB_BR}
  ns=$(lab_ns "$1") || return
  lab_ns_new "$ns" || return
  _lab_join "$ns" "$br" eth0 "$2" || return
  # No default route: hosts answer on-link, and broadcasts need this one.
  _lab_do ip -n "$ns" route add 255.255.255.255/32 dev eth0
}

# A host on the bridge in another subnet than the tool's, as a camera on
# its factory address: it answers whoever asks on-link, by a default route
# out of its card.
lab_foreign_host() {
  (($# == 2 || $# == 3)) || { _lab_err "usage: lab_foreign_host NAME ADDR/PREFIX [BRIDGE]"; return 2; }
  lab_host "$@" || return
  local ns
  ns=$(lab_ns "$1") || return
  _lab_do ip -n "$ns" route add default dev eth0
}

lab_card() {
  (($# >= 4)) || { _lab_err "usage: lab_card NAME BRIDGE IFACE ADDR/PREFIX [OPTION...]"; return 2; }
  _lab_ready || return
  local ns
  ns=$(lab_ns "$1") || return
  [[ -e /run/netns/$ns ]] || { _lab_err "no namespace '$1'"; return 1; }
  _lab_join "$ns" "${@:2}"
}

lab_router() {
  (($# >= 3 && $# <= 5)) || { _lab_err "usage: lab_router NAME ADDR1/P ADDR2/P [BRIDGE1 [BRIDGE2]]"; return 2; }
  _lab_ready || return
  local ns br1=${4:-lan} br2=${5:-lan2} br keep
  _lab_current_bridge
  keep=$_LAB_BR
  for br in "$br1" "$br2"; do
    [[ -e /run/netns/$(lab_ns "br-$br") ]] || lab_bridge "$br" || return
  done
  echo "$keep" >"$_LAB_STATE/bridge"
  ns=$(lab_ns "$1") || return
  lab_ns_new "$ns" || return
  _lab_join "$ns" "$br1" eth0 "$2" || return
  _lab_join "$ns" "$br2" eth1 "$3" || return
  _lab_do ip netns exec "$ns" sysctl -q -w net.ipv4.ip_forward=1 >/dev/null
}

lab_route() {
  (($# == 3)) || { _lab_err "usage: lab_route HOST NET VIA"; return 2; }
  local ns
  ns=$(lab_ns "$1") || return
  _lab_do ip -n "$ns" route add "$2" via "$3"
}

lab_private_run() {
  (($#)) || { _lab_err "usage: lab_private_run CMD..."; return 2; }
  lab_require_root "a private network namespace"
  lab_init || exit
  if ! lab_ns_loopback net 2>"$LAB_DIR/netns.err"; then
    echo "SKIP: no network namespace can be made here: $(<"$LAB_DIR/netns.err")" >&2
    exit 77
  fi
  local rc=0
  lab_ns_exec net "$@" || rc=$?
  exit "$rc"
}
