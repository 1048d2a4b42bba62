#!/usr/bin/python3
"""The before/after table of scripts/compare-bench.sh from its results
folder: registry-B-R.json and panel-B-R.json (Google Benchmark), idle-B
(startup_idle.py lines), flood-B-PROGRAM-NAMES (scripts/flood-bench.sh's output)
and click-B (scripts/click-bench.sh's), B being before or after.

  compare_table.py RESULTS ROUNDS
"""

import os
import re
import statistics
import sys

from gbench import medians

BUILDS = ("before", "after")


def bench_medians(results, rounds, build):
    """Benchmark name -> the median over the rounds of each round's median."""
    runs = {}
    for r in range(1, rounds + 1):
        for kind in ("registry", "panel"):
            path = os.path.join(results, "%s-%s-%d.json" % (kind, build, r))
            if os.path.exists(path):
                for name, ns in medians(path).items():
                    runs.setdefault(name, []).append(ns)
    return {name: statistics.median(v) for name, v in runs.items()}


def ratio(m, numerator, denominator):
    if numerator in m and denominator in m:
        return m[numerator] / m[denominator]
    return None


def idle(results, build):
    rows = []
    path = os.path.join(results, "idle-" + build)
    if os.path.exists(path):
        with open(path) as f:
            for line in f:
                w = line.split()
                rows.append({w[i]: float(w[i + 1]) for i in range(0, len(w) - 1, 2)})
    return rows


FLOOD_COLUMNS = ("case sent received dropped idle peak +peak tick sweep paint about flood "
                 "empty probe full room").split()


def flood(results, build, program, names):
    path = os.path.join(results, "flood-%s-%s-%s" % (build, program, names))
    if not os.path.exists(path):
        return {}
    with open(path) as f:
        for line in f:
            if line.startswith("%s:%s " % (program, names)):
                return dict(zip(FLOOD_COLUMNS, line.split()))
    return {}


def click(results, build):
    path = os.path.join(results, "click-" + build)
    found = {}
    if os.path.exists(path):
        with open(path) as f:
            for line in f:
                m = re.match(r"(\w+): (.*?)\s+median\s+([\d.]+)\s+worst\s+([\d.]+)\s+count\s+(\d+)",
                             line)
                if m:
                    found[m.group(1) + ": " + m.group(2)] = (float(m.group(3)),
                                                             float(m.group(4)), int(m.group(5)))
                m = re.match(r"shown: (\d+) of (\d+)", line)
                if m:
                    found["shown"] = (int(m.group(1)), int(m.group(2)))
    return found


def cell(value, form):
    return form % value if value is not None else "-"


def main(results, rounds):
    rounds = int(rounds)
    rows = []

    def row(label, before, after, goal):
        rows.append((label, before, after, goal))

    m = {b: bench_medians(results, rounds, b) for b in BUILDS}
    for label, num, den, goal in (
            ("refresh / parse, same datagram", "RefreshKnownCamera/cameras:10000/cycle:0",
             "RefreshParseBaseline/cameras:10000/cycle:0", "<= 1.5x"),
            ("refresh / parse, each in turn", "RefreshKnownCamera/cameras:10000/cycle:1",
             "RefreshParseBaseline/cameras:10000/cycle:1", "<= 1.5x"),
            ("add 10,000 / add 1,000", "AddCameras/10000", "AddCameras/1000", "<= 20x"),
            ("draw 10,000 / 10 tiles, top", "DrawPanel/tiles:10000/middle:0",
             "DrawPanel/tiles:10/middle:0", "<= 2x"),
            ("draw 10,000 / 10 tiles, middle", "DrawPanel/tiles:10000/middle:1",
             "DrawPanel/tiles:10/middle:1", "<= 2x")):
        row(label, *(cell(ratio(m[b], num, den), "%.2fx") for b in BUILDS), goal)

    runs = {b: idle(results, b) for b in BUILDS}

    def idle_cell(b, key, form):
        values = [r[key] for r in runs[b] if key in r]
        if not values:
            return "-"
        return (form + " (%s-%s)") % (statistics.median(values), form % min(values),
                                      form % max(values))

    row("start-up, exec to window mapped, s", idle_cell("before", "startup", "%.3f"),
        idle_cell("after", "startup", "%.3f"), "not set; as before")
    row("idle CPU, the process, % of a core", idle_cell("before", "cpu", "%.2f"),
        idle_cell("after", "cpu", "%.2f"), "not set; as before")
    row("idle CPU, with what it started, %", idle_cell("before", "tree", "%.2f"),
        idle_cell("after", "tree", "%.2f"), "not set; as before")

    for names, peak_goal in (("16", "<= +60"), ("60000", "<= +100")):
        f = {b: flood(results, b, "app", names) for b in BUILDS}
        for key, label, goal in (("idle", "RSS idle, MiB", ""),
                                 ("+peak", "RSS peak above idle, MiB", peak_goal),
                                 ("received", "datagrams the socket received", ""),
                                 ("empty", "flood end to empty list, s", "<= 23")):
            row("flood %s-byte names: %s" % (names, label),
                *(f[b].get(key, "-") for b in BUILDS), goal)
    f = {b: flood(results, b, "host", "16") for b in BUILDS}
    row("flood 16-byte names: sweep timer worst delay, s",
        *(f[b].get("tick", "-") for b in BUILDS), "< 1")

    c = {b: click(results, b) for b in BUILDS}
    for key, label, goal in (("click: press to selection painted", "click to selection shown, ms",
                              "< 100"),
                             ("tick: lateness against schedule", "sweep timer lateness, ms",
                              "worst < 100")):
        def fig(b):
            if key not in c[b]:
                return "-"
            med, worst, n = c[b][key]
            return "%.1f / %.1f (%d)" % (med, worst, n)
        row("60,000-byte flood: %s, median / worst (n)" % label, fig("before"), fig("after"),
            goal)
    row("60,000-byte flood: clicks shown selected 0.6 s on",
        *("%d of %d" % c[b]["shown"] if "shown" in c[b] else "-" for b in BUILDS), "all")

    width = max(len(r[0]) for r in rows)
    wb = max(len("before"), *(len(r[1]) for r in rows))
    wa = max(len("after"), *(len(r[2]) for r in rows))
    print("%-*s  %-*s  %-*s  %s" % (width, "figure (medians over the rounds)", wb, "before", wa,
                                  "after", "goal"))
    for label, b, a, goal in rows:
        print("%-*s  %-*s  %-*s  %s" % (width, label, wb, b, wa, a, goal))


if __name__ == "__main__":
    main(*sys.argv[1:])
