#!/usr/bin/python3
"""The readings and the table of scripts/find-burst-bench.sh:

  find_burst_table.py listed LISTING   cameras in a JSON listing
  find_burst_table.py seconds A B      B - A, to the hundredth
  find_burst_table.py table RESULTS    medians over the runs of each case,
      from the results file (one run a line: COUNT PATTERN TIMEOUT RUN
      LISTED SECONDS STATUS)
"""

import json
import statistics
import sys


def listed(listing):
    with open(listing) as f:
        print(len(json.load(f)))


def seconds(a, b):
    print("%.2f" % (float(b) - float(a)))


def table(results):
    rows = {}
    for line in open(results):
        count, pattern, timeout, _, listed, seconds, status = line.split()
        rows.setdefault((int(count), pattern, timeout), []).append(
            (int(listed), float(seconds), int(status)))

    print()
    print("%5s %-8s %7s %7s %-11s %8s %6s" % ("N", "pattern", "timeout", "listed", "(min-max)",
                                              "seconds", "exits"))
    for key in sorted(rows, key=lambda k: (k[0], k[1] != "spread", k[2])):
        runs = rows[key]
        listed = sorted(r[0] for r in runs)
        print("%5d %-8s %7s %7d %-11s %8.2f %6s"
              % (key[0], key[1], key[2], statistics.median_low(listed),
                 "(%d-%d)" % (listed[0], listed[-1]),
                 statistics.median_low(sorted(r[1] for r in runs)),
                 ",".join(sorted({str(r[2]) for r in runs}))))
    print("medians of %d run(s); listed: cameras in kovil-find's JSON listing; seconds:"
          " kovil-find's wall time, start to exit" % max((len(r) for r in rows.values()), default=0))


if __name__ == "__main__":
    {"listed": listed, "seconds": seconds, "table": table}[sys.argv[1]](*sys.argv[2:])
