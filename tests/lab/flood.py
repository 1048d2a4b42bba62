#!/usr/bin/python3
"""Readings for scripts/flood-bench.sh: the pane's first two places and its
button row from screenshots, and one row of the table from a case's files
(BASE.sender, .marks, .rss, .snmp, .ticks and .err).

  flood.py pane SHOT | button-row SHOT | report CASE BASE | header
"""

import sys

from shots import commonest, read_image, slot_name


def pane(path):
    """Slot 0 (the probe) and slot 1 (the first flood tile)."""
    image = read_image(path)
    print(slot_name(image, 0, 0.95), slot_name(image, 1, 0.95))


def button_row(path):
    width, height, raster = image = read_image(path)
    top = height
    while top > 0 and commonest(image, 0, top - 1, 2, 1)[0] == (0, 102, 153):
        top -= 1
    print((top + height) // 2)


def lines(path):
    with open(path) as f:
        return [line.split() for line in f]


def report(case, base):
    """One row of the table from the case's files."""
    get = {}
    for words in lines(base + ".sender"):
        if words and words[0] in ("flood-start", "flood-end", "probe-end"):
            get[words[0]] = float(words[1])
            for w in words[2:]:
                k, _, v = w.partition("=")
                get[k] = int(v)
    marks = dict((w[0], [float(v) for v in w[1:]]) for w in lines(base + ".marks"))
    start, end = get["flood-start"], get["flood-end"]

    rss = [(float(t), int(kb) / 1024) for t, kb in lines(base + ".rss")]
    before = [m for t, m in rss if t < start]
    idle = before[-1] if before else float("nan")
    peak = max(m for t, m in rss if t >= start)

    rows = [w for w in lines(base + ".snmp") if w and w[0] == "Udp:"]
    names = rows[0][1:]
    first = dict(zip(names, map(int, rows[1][1:])))
    last = dict(zip(names, map(int, rows[3][1:])))
    received = last["InDatagrams"] - first["InDatagrams"]
    drops = last["RcvbufErrors"] - first["RcvbufErrors"]

    tick_delay = sweep = paint = "-"
    try:
        events = lines(base + ".ticks")
    except OSError:
        events = []
    ticks = [(float(e[1]), float(e[2])) for e in events if e[0] == "tick"]
    if ticks:
        during = [b - a - 1.0 for (a, _), (b, _) in zip(ticks, ticks[1:])
                  if start <= b <= end + 1.0]
        tick_delay = "%.3f" % max(during) if during else "none"
        sweep = "%.3f" % max(d for t, d in ticks if t >= start)
        paints = [d for kind, t, d in ((e[0], float(e[1]), float(e[2])) for e in events)
                  if kind == "paint" and t >= start]
        paint = "%.3f" % max(paints) if paints else "none"

    with open(base + ".err") as f:
        err = f.read().splitlines()
    full = err.count("camera list full: new cameras are ignored until some expire")
    room = err.count("camera list has room again")

    def since(mark, origin):
        """Seconds from origin, or the range in which a pane change fell."""
        if mark not in marks:
            return "never"
        return "-".join("%.1f" % (t - origin) for t in marks[mark])

    print("%-16s %9d %9d %9d %7.1f %7.1f %7.1f %7s %7s %7s %6s %11s %11s %11s %5d %5d"
          % (case, get.get("sent", 0), received, drops, idle, peak, peak - idle,
             tick_delay, sweep, paint,
             since("about-open", marks["about-click"][0]) if "about-click" in marks else "-",
             since("flood-gone", end), since("empty", end),
             since("empty", get["probe-end"]), full, room))


def header():
    print("%-16s %9s %9s %9s %7s %7s %7s %7s %7s %7s %6s %11s %11s %11s %5s %5s"
          % ("case", "sent", "received", "dropped", "idle", "peak", "+peak", "tick", "sweep",
             "paint", "about", "flood", "empty", "probe", "full", "room"))


if __name__ == "__main__":
    {"pane": pane, "button-row": button_row, "report": report, "header": header}[
        sys.argv[1].replace("_", "-")](*sys.argv[2:])
