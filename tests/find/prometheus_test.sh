#!/usr/bin/env bash
# kovil-find -w -f prometheus -o FILE feeding a real Prometheus and its
# blackbox exporter, all in one network namespace with simulated cameras
# that serve a page each:
# - promtool check config passes on the README's job, which names FILE;
# - Prometheus finds the three cameras through FILE and probes each with
#   probe_success 1, labelled with its serial;
# - hostile names and serials reach Prometheus as valid labels;
# - a camera that falls silent is "lost" in FILE within 25 s of its last
#   answer, and still lost after kovil-find restarts, while the others are
#   present again;
# - a reader that parses FILE at least 1,000 times meanwhile, across
#   every version, never meets invalid JSON or a missing file.
set -euo pipefail
source "${KOVIL_LAB:?}/lab.sh"
lab_begin KOVIL_FIND KOVIL_SIM
lab_require_tools prometheus promtool prometheus-blackbox-exporter
PY=/usr/bin/python3
HERE=$(cd "$(dirname "$0")" && pwd)
checks() { "$PY" "$HERE/prometheus_checks.py" "$@"; }
PROM=http://127.0.0.1:9090
FILE=$LAB_DIR/sd/cameras.json
mkdir "$LAB_DIR/sd"

lab_ns_loopback app
HOSTILE=$LAB_DIR/hostile.json
cat >"$HOSTILE" <<'JSON'
[{"ip": "127.0.0.14", "name": "Bad \udcff\udcfe bytes \u001b[31m \"quoted\"\n", "location": "__address__",
  "serial": "KV-\udc80-HOSTILE"},
 {"ip": "127.0.0.15", "name": "}]},{\"targets\":[\"evil:1\"],\"labels\":{\"__name__\":\"x\"}}",
  "location": "\udced\udca0\udc80 cut \udce2\udc82", "serial": "KV-INJECT"}]
JSON
# No page for them: the hostile texts are for the labels.
lab_ns_bg app "$LAB_DIR/hostile.out" "$KOVIL_SIM" --config "$HOSTILE" >/dev/null
lab_ns_bg app "$LAB_DIR/stay.out" "$KOVIL_SIM" --http \
  --camera "ip=127.0.0.11,name=Hall,location=North,serial=KV-1" \
  --camera "ip=127.0.0.12,name=Gate,location=South,serial=KV-2" >/dev/null
GONE_LOG=$LAB_DIR/gone.jsonl
lab_ns_bg app "$LAB_DIR/gone.out" "$KOVIL_SIM" --http --log "$GONE_LOG" \
  --camera "ip=127.0.0.13,name=Yard,location=West,serial=KV-3" >/dev/null
gone=$LAB_PID
lab_must "the simulated cameras listen" lab_wait_for 10 eval \
  'grep -q "^ready" "$LAB_DIR/stay.out" && grep -q "^ready" "$LAB_DIR/gone.out" &&
   grep -q "^ready" "$LAB_DIR/hostile.out"'

start_find() {
  lab_ns_bg_split app "$LAB_DIR/find$1.out" "$LAB_DIR/find$1.err" \
    "$KOVIL_FIND" -w -f prometheus -o "$FILE" >/dev/null
  find_pid=$LAB_PID
}
start_find 1
lab_must "kovil-find writes FILE at start" lab_wait_for 3 test -s "$FILE"
lab_ns_bg app "$LAB_DIR/reader.err" "$PY" "$HERE/prometheus_checks.py" reader "$FILE" 1000 0.03 \
  "$LAB_DIR/reader.stop" "$LAB_DIR/reader.out" >/dev/null
reader=$LAB_PID
all_present="KV-1=present KV-2=present KV-3=present KV-INJECT=present KV-\xef\xbf\xbd-HOSTILE=present"
has() { eval "checks has \"\$FILE\" $(printf "$1" | sed 's/[^ ]*/"&"/g')"; }
lab_check "the five cameras are in FILE, present, within 3 s" lab_wait_for 3 has "$all_present"
OUT=$(checks states "$FILE" 2>&1) && ok=1 || ok=
lab_check "FILE is strict UTF-8 JSON, target groups with the five labels ($OUT)" test -n "$ok"

# The README's job, and the blackbox exporter as Debian configures it.
cat >"$LAB_DIR/prometheus.yml" <<EOF2
global:
  scrape_interval: 1s
  evaluation_interval: 1s
scrape_configs:
  - job_name: kovil-cameras
    metrics_path: /probe
    params: {module: [http_2xx]}
    file_sd_configs: [{files: ['$FILE']}]
    relabel_configs:
      - {source_labels: [__address__], target_label: __param_target}
      - {source_labels: [__param_target], target_label: instance}
      - {target_label: __address__, replacement: '127.0.0.1:9115'}
EOF2
OUT=$(promtool check config "$LAB_DIR/prometheus.yml" 2>&1) && ok=1 || ok=
lab_check "promtool check config passes, with no warning on the file ($(tr '\n' ' ' <<<"$OUT"))" \
  eval '[[ -n $ok ]] && ! grep -qi warn <<<"$OUT"'
lab_ns_bg app "$LAB_DIR/blackbox.log" prometheus-blackbox-exporter \
  --config.file=/etc/prometheus/blackbox.yml --web.listen-address=127.0.0.1:9115 >/dev/null
lab_ns_bg app "$LAB_DIR/prometheus.log" prometheus --config.file="$LAB_DIR/prometheus.yml" \
  --storage.tsdb.path="$LAB_DIR/tsdb" --web.listen-address=127.0.0.1:9090 >/dev/null
probes() { lab_ns_exec app "$PY" "$HERE/prometheus_checks.py" probes "$PROM" KV-1 KV-2 KV-3 >/dev/null; }
lab_check "Prometheus reports probe_success 1 for KV-1, KV-2 and KV-3 within 30 s" \
  lab_wait_for 30 probes
lab_ns_exec app "$PY" "$HERE/prometheus_checks.py" probes "$PROM" KV-1 KV-2 KV-3 | sed 's/^/NOTE: /' || true
labels() { lab_ns_exec app "$PY" "$HERE/prometheus_checks.py" labels "$PROM" "$HOSTILE"; }
lab_check "Prometheus took the hostile cameras' targets with their names as received" \
  lab_wait_for 10 labels

# KV-3 falls silent.
lab_stop "$gone"
last=$(checks last-reply "$GONE_LOG")
lost="${all_present/KV-3=present/KV-3=lost}"
lab_check "KV-3 is lost in FILE within 25 s of its last answer" lab_wait_for 27 has "$lost"
lab_check "... after $(lab_elapsed "$last" "$EPOCHREALTIME") s (at most 25)" \
  lab_between "$EPOCHREALTIME" "$last" 0 25
lab_stop "$find_pid"
lab_check "a stopped kovil-find leaves KV-3 lost in FILE" has "$lost"
lab_check "its first run said nothing on stderr" test ! -s "$LAB_DIR/find1.err"
# Until the new run writes, FILE is the old run's: wait for a new file.
old_file=$(stat -c %i "$FILE")
start_find 2
lab_must "the restarted kovil-find writes FILE anew" \
  lab_wait_for 5 eval '[[ $(stat -c %i "$FILE") != "$old_file" ]]'
all_lost=${all_present//=present/=lost}
lab_check "at first with every camera it read back, all lost" has "$all_lost"
lab_check "then KV-1 and the others are present again, KV-3 still lost" \
  lab_wait_for 5 has "$lost"
lab_check "... and stays so for 3 s" \
  eval 'lab_holds_for 3 has "$lost" || { echo "FILE: $(checks states "$FILE" 2>&1)" >&2; false; }'
lab_check "the second run said nothing on stderr" test ! -s "$LAB_DIR/find2.err"

touch "$LAB_DIR/reader.stop"
lab_must "the reader ends" lab_wait_exit "$reader" 60 0
read -r parses failures versions <"$LAB_DIR/reader.out"
lab_check "a reader parsed FILE $parses times over $versions versions: $failures failures" \
  eval '((parses >= 1000 && failures == 0 && versions >= 4))'
lab_check "no temporary file is left beside FILE ($(ls "$LAB_DIR/sd" | tr '\n' ' '))" \
  eval '[[ $(ls "$LAB_DIR/sd") == $'"'"'cameras.json\ncameras.json.last-seen'"'"' ]]'
