"""What the camera simulator saw and did, read from its JSON-lines log
(--log): the requests that reached a camera, its answers and the pages it
served. Each check calls fail() with the reason when it does not hold.

Standard library only.
"""

import collections
import colorsys
import importlib.machinery
import importlib.util
import json
import os
import re
import sys

# The discovery request, 78 bytes with its NUL.
REQUEST = (b'{    "kovil": {        "action": '
           b'"Z400OZ22-209E-43V9-OV3O-758D479ARU60"    }}\x00')


class Failure(Exception):
    """A check that does not hold, or input it cannot read."""


def fail(msg):
    print(msg, file=sys.stderr)
    sys.exit(1)


def events(path, kind):
    """The simulator's log entries of one kind ("recv", "reply", "http")."""
    with open(path) as f:
        return [e for e in map(json.loads, f) if e["event"] == kind]


def page_gets(log):
    """The addresses asked for the page ("GET /"), one an entry."""
    return [e["dst"].split(":")[0] for e in events(log, "http")
            if e["method"] == "GET" and e["path"] == "/"]


def count(log, kind="recv"):
    print(len(events(log, kind)))


def gets(log):
    """How many times the page was asked for."""
    print(len(page_gets(log)))


def get_addresses(log):
    """The address of each page request, one a line."""
    for address in page_gets(log):
        print(address)


def last_reply(log):
    print("%.6f" % events(log, "reply")[-1]["time"])


def recv_after(when, *logs):
    """Nothing reached any camera after WHEN (epoch seconds)."""
    late = [e for log in logs for e in events(log, "recv") if e["time"] > float(when)]
    if late:
        fail("%d requests after the program ended, first at %.3f" % (len(late), late[0]["time"]))


def unicasts(log, dst, *, since=None, src=None, pressed=None, entered=None):
    """The requests (those from SINCE on, epoch seconds) went to DST alone,
    each the request's bytes (and from SRC), 8 to 12 a second in the 3 s from
    the first; with PRESSED, the first came after it and at most 0.2 s after
    ENTERED (the dialog closed)."""
    got = events(log, "recv")
    if since is not None:
        got = [e for e in got if e["time"] >= float(since)]
    if not got:
        fail(f"no request reached {dst}")
    for e in got:
        if bytes.fromhex(e["hex"]) != REQUEST or e["dst"] != dst:
            fail(f"{e['len']} bytes to {e['dst']}, want the request to {dst}")
        if src is not None and e["src"].split(":")[0] != src:
            fail("request %s -> %s, want %s -> %s" % (e["src"], e["dst"], src, dst))
    first = got[0]["time"]
    window = [e for e in got if first <= e["time"] < first + 3]
    entered = float(entered if entered is not None else since)
    print(f"first {first - entered:.3f} s after the entry, {len(window)} in the 3 s from it, "
          f"{len(window) / 3:.1f} a second")
    if pressed is not None and not float(pressed) < first <= entered + 0.2:
        fail("the first request came %.3f s after the dialog went" % (first - entered))
    if not 24 <= len(window) <= 36:
        fail(f"{len(window)} requests in 3 s, want 24 to 36 (8 to 12 a second)")


def broadcasts(start, tool, *logs):
    """Every datagram a camera got is the request, broadcast from TOOL; the
    first comes within 1 s of START, the second 7 to 8 s plus a cycle later,
    the same broadcast at every camera."""
    start = float(start)
    firsts = []
    for log in logs:
        got = events(log, "recv")
        if len(got) < 2:
            fail("%s: %d datagrams, want at least 2" % (log, len(got)))
        for e in got:
            if bytes.fromhex(e["hex"]) != REQUEST or e["len"] != 78:
                fail("%s: not the 78-byte request: %s" % (log, e["hex"]))
            if e["dst"] != "255.255.255.255:4000":
                fail("%s: sent to %s, not broadcast to port 4000" % (log, e["dst"]))
            if e["src"].split(":")[0] != tool:
                fail("%s: came from %s, not from the tool" % (log, e["src"]))
        first, second = got[0]["time"], got[1]["time"]
        print("%s: first %.3f s after start, second %.3f s after the first"
              % (log.rsplit("/", 1)[-1], first - start, second - first))
        if not 0 <= first - start <= 1.0:
            fail("first request %.3f s after start" % (first - start))
        if not 7.0 < second - first <= 8.2:
            fail("second broadcast %.3f s after the first" % (second - first))
        firsts.append(first)
    if max(firsts) - min(firsts) > 0.05:
        fail("the cameras did not get the same first broadcast: %s" % firsts)


def received_lengths(out, *logs):
    """The program's stdout OUT has one "recvfrom returned N" line per
    answer the cameras sent, N its length; receive time-outs print -1."""
    with open(out) as f:
        seen = collections.Counter(
            int(line.split()[2]) for line in f if line.startswith("recvfrom returned "))
    timeouts = seen.pop(-1, 0)
    sent = collections.Counter(e["len"] for log in logs for e in events(log, "reply"))
    print("printed %s and -1 %d times; answers sent %s" % (dict(seen), timeouts, dict(sent)))
    if seen != sent:
        fail("the printed lengths differ from the answers sent")


def page_rgb(sim, serial):
    """The background of SERIAL's page as (r, g, b), from the simulator's
    own colour rule (an HSL colour made from the serial)."""
    loader = importlib.machinery.SourceFileLoader("camera_sim", sim)
    module = importlib.util.module_from_spec(importlib.util.spec_from_loader("camera_sim", loader))
    loader.exec_module(module)
    h, s, l = map(float, re.findall(r"[\d.]+", module.color_for(serial)))
    return tuple(round(c * 255) for c in colorsys.hls_to_rgb(h / 360, l / 100, s / 100))


def page_colour(sim, serial):
    print(*page_rgb(sim, serial))


# ------------------------------------------------ requests since a moment

def requests_since(log, since):
    """The datagrams that reached a camera from SINCE on, each checked to be
    the request."""
    got = [e for e in events(log, "recv") if e["time"] >= float(since)]
    for e in got:
        if bytes.fromhex(e["hex"]) != REQUEST:
            fail("%s: not the request: %s" % (log, e["hex"]))
    return got


def got_from(log, since, dst, src):
    """Requests since SINCE to DST:4000, at least one, all from SRC."""
    got = [e for e in requests_since(log, since) if e["dst"] == dst + ":4000"]
    print("%s: %d to %s" % (os.path.basename(log), len(got), dst))
    if not got:
        fail("no request to %s:4000" % dst)
    wrong = {e["src"].split(":")[0] for e in got} - {src}
    if wrong:
        fail("requests to %s came from %s, not from %s" % (dst, sorted(wrong), src))


def first_within(log, since, dst, limit):
    """The first request to DST:4000 came at most LIMIT s after SINCE."""
    got = [e["time"] for e in requests_since(log, since) if e["dst"] == dst + ":4000"]
    if not got:
        fail("no request to %s:4000" % dst)
    took = got[0] - float(since)
    print("%s: the first request to %s %.3f s after" % (os.path.basename(log), dst, took))
    if took > float(limit):
        fail("it came %.3f s after, more than %s" % (took, limit))


def none_to(log, since, dst):
    got = [e for e in requests_since(log, since) if e["dst"] == dst + ":4000"]
    if got:
        fail("%d requests to %s" % (len(got), dst))


def count_since(log, since):
    print(len(requests_since(log, since)))


def count_to(log, since, dst):
    print(sum(1 for e in requests_since(log, since) if e["dst"] == dst + ":4000"))


def first_since(log, since):
    """Seconds from SINCE to the first request after it, or "none"."""
    times = [e["time"] for e in requests_since(log, since) if e["time"] > float(since)]
    print("%.3f" % (min(times) - float(since)) if times else "none")


def once_per_broadcast(log, dst, tool, broadcasts, entered):
    """The first request to DST comes within a second of the entry, and
    each whole broadcast period after it holds exactly one, all from the
    tool. BROADCASTS is the log of a camera that hears 255.255.255.255;
    its times, less 0.5 s for the way through the router, mark the periods."""
    entered = float(entered)
    marks = [e["time"] - 0.5 for e in requests_since(broadcasts, entered + 1.5)
             if e["dst"] == "255.255.255.255:4000"]
    own = [e for e in requests_since(log, entered) if e["dst"] == dst + ":4000"]
    wrong = {e["src"].split(":")[0] for e in own} - {tool}
    if wrong:
        fail("range requests came from %s" % sorted(wrong))
    if len(marks) < 3:
        fail("saw %d broadcasts after the entry" % len(marks))
    counts = [sum(1 for e in own if start <= e["time"] < end)
              for start, end in zip(marks, marks[1:])]
    first = min(e["time"] for e in own) if own else entered + 1e9
    print("%s: the first request %.3f s after the entry; one a broadcast period: %s"
          % (os.path.basename(log), first - entered, counts))
    if first - entered > 1.0:
        fail("the first request came more than a second after the entry")
    if counts != [1] * len(counts):
        fail("want one request per broadcast period")


# --------------------------------------------- the requests of one run

def request_times(log):
    """The requests a camera got, as "DST@SECONDS" from the first."""
    got = [e for e in events(log, "recv") if e["request"]]
    print(" ".join("%s@%.1f" % (e["dst"], e["time"] - got[0]["time"]) for e in got))


def paced(times, *want):
    """TIMES (of request_times) holds each destination of WANT at 0, 1 and
    2 s, and nothing else."""
    got = [g.split("@") for g in times.split()]
    ok = len(got) == 3 * len(want) and all(
        sorted(d for d, t in got if abs(float(t) - i) < 0.2) == sorted(want) for i in range(3))
    return 0 if ok else 1


def answered_ports(log, host):
    """The source ports of the requests from HOST that the camera answered."""
    seen = {e["src"].split(":")[1] for e in events(log, "recv")
            if e["request"] and e["answered"] and e["src"].startswith(host + ":")}
    print(" ".join(sorted(seen)))


def pages_served(log, port):
    """How many pages the camera served on PORT (status 200)."""
    print(sum(1 for e in events(log, "http")
              if e["dst"].endswith(":" + port) and e.get("status") == 200))
