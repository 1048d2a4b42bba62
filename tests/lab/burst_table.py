#!/usr/bin/python3
"""The table of scripts/burst-bench.sh: medians over the runs of each
buffer, camera count and answer pattern, from its results file (one run a
line: LABEL COUNT PATTERN RUN burst: NAME=VALUE...).

  burst_table.py RESULTS
"""

import statistics
import sys

rows = {}
for line in open(sys.argv[1]):
    words = line.split()
    key = (words[0], int(words[1]), words[2])
    fields = dict(w.split("=", 1) for w in words[5:] if "=" in w)
    rows.setdefault(key, []).append(fields)

def median(runs, name):
    values = sorted(int(r[name]) for r in runs)
    return values, statistics.median_low(values)

print()
print("%-8s %5s %-8s %7s %8s %-11s %9s %6s %8s %6s %7s"
      % ("buffer", "N", "pattern", "rcvbuf", "distinct", "(min-max)",
         "datagrams", "drops", "recvfrom", "sent", "last_ms"))
for key in sorted(rows, key=lambda k: (k[1], k[2] != "spread")):
    runs = rows[key]
    distinct, mid = median(runs, "distinct")
    print("%-8s %5d %-8s %7s %8d %-11s %9d %6d %8d %6d %7.0f"
          % (key[0], key[1], key[2], runs[0]["rcvbuf"], mid,
             "(%d-%d)" % (distinct[0], distinct[-1]),
             median(runs, "datagrams")[1], median(runs, "drops")[1],
             median(runs, "lines")[1], min(int(r["sent"]) if r["sent"].isdigit() else -1 for r in runs),
             statistics.median_low(float(r["last_ms"]) for r in runs)))
print("medians of %d run(s); drops: the namespace's UDP RcvbufErrors; recvfrom:"
      " 'recvfrom returned' lines the endpoint printed; sent: fewest replies the"
      " simulator sent; last_ms: last datagram after the broadcast"
      % max((len(r) for r in rows.values()), default=0))
