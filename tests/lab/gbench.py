#!/usr/bin/python3
"""Medians of Google Benchmark JSON output (--benchmark_out) set against
the targets:

  gbench.py targets JSON...        scripts/bench.sh's figures and ratios
  gbench.py recorded RUN=JSON...   scripts/recording-bench.sh's table: runs
                                   A1, B1, A2, ... of the registry without (A)
                                   and with (B) the recorded intake
"""

import json
import os
import statistics
import sys


def medians(path):
    """run_name -> median real time in ns, of one output file."""
    found = {}
    with open(path) as f:
        for run in json.load(f).get("benchmarks", []):
            if run.get("aggregate_name") == "median":
                scale = {"ns": 1, "us": 1e3, "ms": 1e6, "s": 1e9}[run["time_unit"]]
                found[run["run_name"]] = run["real_time"] * scale
    return found


def show(ns):
    for unit, size in (("ms", 1e6), ("us", 1e3)):
        if ns >= size:
            return "%.3f %s" % (ns / size, unit)
    return "%.1f ns" % ns


def targets(*paths):
    median = {}
    for path in paths:
        if os.path.exists(path):
            median.update(medians(path))

    def ratio(label, numerator, denominator, limit):
        if numerator not in median or denominator not in median:
            print("%-52s not run" % label)
            return
        r = median[numerator] / median[denominator]
        verdict = "met" if r <= limit else "MISSED"
        print("%-52s %s / %s = %.2fx (target <= %gx) %s"
              % (label, show(median[numerator]), show(median[denominator]), r, limit, verdict))

    def figure(label, name):
        print("%-52s %s" % (label, show(median[name]) if name in median else "not run"))

    def below(label, name, limit_ns):
        if name not in median:
            print("%-52s not run" % label)
            return
        verdict = "met" if median[name] < limit_ns else "MISSED"
        print("%-52s %s (target < %s) %s" % (label, show(median[name]), show(limit_ns), verdict))

    ratio("refresh, 10,000 cameras, same datagram",
          "RefreshKnownCamera/cameras:10000/cycle:0",
          "RefreshParseBaseline/cameras:10000/cycle:0", 1.5)
    ratio("refresh, 10,000 cameras, each in turn",
          "RefreshKnownCamera/cameras:10000/cycle:1",
          "RefreshParseBaseline/cameras:10000/cycle:1", 1.5)
    ratio("add 10,000 cameras vs 1,000", "AddCameras/10000", "AddCameras/1000", 20)
    ratio("draw 230x810, 10,000 tiles vs 10, at the top",
          "DrawPanel/tiles:10000/middle:0", "DrawPanel/tiles:10/middle:0", 2)
    ratio("draw 230x810, 10,000 tiles vs 10, in the middle",
          "DrawPanel/tiles:10000/middle:1", "DrawPanel/tiles:10/middle:1", 2)
    figure("sweep tick, 10,000 cameras, nothing expiring", "SweepTick/10000")
    figure("hit test, 10 tiles", "HitTest/10")
    figure("hit test, 10,000 tiles", "HitTest/10000")
    below("card list at each broadcast (getifaddrs)", "BroadcastCardList", 1e6)


def recorded(*runs):
    by_run = {}  # run -> benchmark -> ns
    for arg in runs:
        run, path = arg.split("=", 1)
        by_run[run] = medians(path)

    names = sorted({n for m in by_run.values() for n in m})
    print("%-46s %s" % ("median, ns", "  ".join("%8s" % r for r in by_run)))
    for n in names:
        print("%-46s %s" % (n, "  ".join("%8.1f" % by_run[r].get(n, float("nan")) for r in by_run)))

    def of(build, name):
        return statistics.median(m[name] for r, m in by_run.items() if r.startswith(build))

    print()
    for cycle in ("0", "1"):
        known = "RefreshKnownCamera/cameras:10000/cycle:" + cycle
        base = "RefreshParseBaseline/cameras:10000/cycle:" + cycle
        what = "same datagram" if cycle == "0" else "each in turn"
        ra = of("A", known) / of("A", base)
        rb = of("B", known) / of("B", base)
        print("refresh, %-14s A: %.1f / %.1f ns = %.2fx   B (recorded): %.1f / %.1f ns = %.2fx"
              " (target <= 1.5x: %s)   B/A %.3f"
              % (what, of("A", known), of("A", base), ra, of("B", known), of("B", base), rb,
                 "met" if rb <= 1.5 else "MISSED", of("B", known) / of("A", known)))


if __name__ == "__main__":
    {"targets": targets, "recorded": recorded}[sys.argv[1]](*sys.argv[2:])
