# shellcheck shell=bash
# Adds up the counts of the test runs of a CI script. The one reader of a
# run's closing line: ctest's "...tests passed, M tests failed out of T", or
# the plain "N passed, M failed" that the lab, the wine endpoint test and
# these totals print (one word and a colon may stand before it, CR LF from
# under wine is fine). Source it; safe under `set -uo pipefail`.
#
#   tally_counts FILE      prints "PASSED FAILED" of FILE's closing line;
#                          1 if it has none
#   tally_run NAME CMD...  runs CMD with its output shown and adds its
#                          counts; a run without a count line is one check,
#                          a failed run with no failure counted adds one,
#                          status 77 is a skip
#   tally_add PASSED FAILED | tally_failed NAME
#   tally_summary          "Failed: NAMES" and "N passed, M failed"; 1 if
#                          anything failed

TALLY_PASSED=0
TALLY_FAILED=0
TALLY_FAILURES=()

tally_counts() {
  local text line
  text=$(tr -d '\r' <"$1") || return 1
  # ctest's summary comes last; a failed test's own count line comes before.
  line=$(grep -E '[0-9]+% tests passed, [0-9]+ tests? failed out of [0-9]+' <<<"$text" | tail -n 1)
  if [[ $line =~ ([0-9]+)\ tests?\ failed\ out\ of\ ([0-9]+) ]]; then
    echo "$((BASH_REMATCH[2] - BASH_REMATCH[1])) ${BASH_REMATCH[1]}"
    return 0
  fi
  line=$(grep -E '^([[:alnum:]_-]+: )?[0-9]+ passed, [0-9]+ failed(, [0-9]+ skipped)?$' <<<"$text" | tail -n 1)
  [[ $line =~ ([0-9]+)\ passed,\ ([0-9]+)\ failed ]] || return 1
  echo "${BASH_REMATCH[1]} ${BASH_REMATCH[2]}"
}

tally_add() {
  TALLY_PASSED=$((TALLY_PASSED + $1))
  TALLY_FAILED=$((TALLY_FAILED + $2))
}

tally_failed() { TALLY_FAILURES+=("$1"); }

tally_run() {
  local name=$1 log status counts p f
  shift
  log=$(mktemp)
  "$@" 2>&1 | tee "$log"
  status=${PIPESTATUS[0]}
  counts=$(tally_counts "$log") || counts=
  rm -f "$log"
  if ((status == 77)); then
    echo "(skipped)"
    return 0
  fi
  if [[ -n $counts ]]; then
    read -r p f <<<"$counts"
    ((status == 0 || f > 0)) || f=$((f + 1))
  elif ((status == 0)); then
    p=1 f=0
  else
    p=0 f=1
  fi
  tally_add "$p" "$f"
  ((status == 0 && f == 0)) || tally_failed "$name"
  return "$status"
}

tally_summary() {
  ((${#TALLY_FAILURES[@]} == 0)) || echo "Failed: ${TALLY_FAILURES[*]}"
  echo "$TALLY_PASSED passed, $TALLY_FAILED failed"
  ((${#TALLY_FAILURES[@]} == 0 && TALLY_FAILED == 0))
}
