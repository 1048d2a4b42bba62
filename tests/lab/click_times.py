#!/usr/bin/python3
"""The table of scripts/click-bench.sh from one run's files: BASE.ticks
(kovil-tick-host's log), BASE.sender (the flood's times) and BASE.shown
(per click: the place clicked and what a pane shot then showed).

  click_times.py LABEL BASE CLICKS
"""

import statistics
import sys


def lines(path):
    with open(path) as f:
        return [line.split() for line in f if line.strip()]


def summary(label, values, unit_ms=True):
    if not values:
        return "%-34s none" % label
    scale = 1000 if unit_ms else 1
    return "%-34s median %8.1f   worst %8.1f   count %4d" % (
        label, statistics.median(values) * scale, max(values) * scale, len(values))


def main(label, base, clicks):
    sender = {w[0]: float(w[1]) for w in lines(base + ".sender") if len(w) > 1}
    start, end = sender["flood-start"], sender["flood-end"]
    events = lines(base + ".ticks")
    paints = [(float(e[1]), float(e[2])) for e in events if e[0] == "paint"]
    ticks = [float(e[1]) for e in events if e[0] == "tick"]
    pressed_clicks = [(float(e[1]), float(e[2]), float(e[3])) for e in events if e[0] == "click"]

    shown_ms, waited, missing = [], [], 0
    for began, took, pressed in pressed_clicks:
        after = [p for p in paints if p[0] >= began + took]
        if not after:
            missing += 1
            continue
        paint_start, paint_took = after[0]
        shown_ms.append(paint_start + paint_took - pressed)
        waited.append(began - pressed)
    lateness = [b - a - 1.0 for a, b in zip(ticks, ticks[1:]) if start <= b <= end]
    flood_paints = [took for began, took in paints if start <= began <= end]

    shots = lines(base + ".shown")
    shown = sum(1 for w in shots if len(w) > int(w[0]) + 1 and w[int(w[0]) + 1] == "selected")

    print("== %s: %d clicks asked, %d seen by the window, %d without a paint after"
          % (label, int(clicks), len(pressed_clicks), missing))
    print("%-34s %s" % ("(ms)", ""))
    print(summary("click: press to selection painted", shown_ms))
    print(summary("click: press to its handler", waited))
    print(summary("tick: lateness against schedule", lateness))
    print(summary("paint of the list during the flood", flood_paints))
    print("shown: %d of %d pane shots 0.6 s after a click show its tile selected"
          % (shown, len(shots)))
    print("goal: press to selection painted < 100 ms, tick lateness worst < 100 ms")
    # A press stamped after its handler began would mean the clocks disagree.
    skew = [pressed - began for began, _, pressed in pressed_clicks if pressed > began + 0.002]
    if skew:
        print("warning: %d presses stamped after their handler began (up to %.1f ms)"
              % (len(skew), max(skew) * 1000))


if __name__ == "__main__":
    main(*sys.argv[1:])
