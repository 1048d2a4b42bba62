"""Checks of the Prometheus target file kovil-find keeps, and of what a
real Prometheus makes of it.

    prometheus_checks.py states FILE
        prints "SERIAL=STATE ..." of the file's groups; exit 1 if the file
        is not a list of valid target groups
    prometheus_checks.py has FILE SERIAL=STATE...
        exit 0 when the file holds exactly these serials in these states
    prometheus_checks.py reader FILE COUNT PERIOD STOP OUT
        parses FILE every PERIOD seconds as Prometheus would (strict UTF-8,
        then JSON), at least COUNT times and until the file STOP exists;
        writes "parses failures versions" to OUT
    prometheus_checks.py last-reply SIMLOG
        prints the time of the last answer in the simulator's --log
    prometheus_checks.py probes URL SERIAL...
        exit 0 when Prometheus at URL reports probe_success 1 for each
        SERIAL (by its kovil_serial label)
    prometheus_checks.py labels URL CONFIG
        exit 0 when Prometheus at URL holds a target for each camera of the
        simulator's CONFIG with kovil_name as kovil-find received it

Standard library only.
"""

import json
import os
import sys
import time
import urllib.parse
import urllib.request

LABELS = {"kovil_serial", "kovil_name", "kovil_location", "kovil_state", "kovil_card"}


def fail(msg):
    print("FAILED: " + msg, file=sys.stderr)
    sys.exit(1)


def groups(path):
    """The file's groups, checked as Prometheus' file SD takes them."""
    with open(path, "rb") as f:
        raw = f.read()
    text = raw.decode("utf-8")  # strict: a bad byte raises
    data = json.loads(text)
    if not isinstance(data, list):
        raise ValueError("not a list")
    for g in data:
        if set(g) != {"targets", "labels"} or set(g["labels"]) != LABELS:
            raise ValueError(f"unexpected group {g!r}")
        if not g["targets"] or not all(isinstance(t, str) and t for t in g["targets"]):
            raise ValueError(f"bad targets {g['targets']!r}")
        if g["labels"]["kovil_state"] not in ("present", "lost"):
            raise ValueError(f"bad state {g['labels']!r}")
    return data


def states(path):
    return {g["labels"]["kovil_serial"]: g["labels"]["kovil_state"] for g in groups(path)}


def query(url, expr):
    with urllib.request.urlopen(url + "/api/v1/query?" + urllib.parse.urlencode({"query": expr}),
                                timeout=5) as r:
        return json.load(r)["data"]["result"]


def received(value):
    return value.encode("utf-8", "surrogateescape").decode("utf-8", "replace")


def main(argv):
    what = argv[1]
    if what == "states":
        try:
            print(" ".join(f"{s}={v}" for s, v in sorted(states(argv[2]).items())))
        except (OSError, ValueError) as e:
            fail(str(e))
    elif what == "has":
        want = dict(a.split("=", 1) for a in argv[3:])
        try:
            got = states(argv[2])
        except (OSError, ValueError):
            return 1
        return 0 if got == want else 1
    elif what == "reader":
        path, count, period, stop, out = argv[2], int(argv[3]), float(argv[4]), argv[5], argv[6]
        parses, failures, versions, last = 0, 0, 0, None
        while parses < count or not os.path.exists(stop):
            parses += 1
            try:
                with open(path, "rb") as f:
                    raw = f.read()
                groups_of = json.loads(raw.decode("utf-8"))
                if not isinstance(groups_of, list):
                    raise ValueError("not a list")
                if raw != last:
                    versions, last = versions + 1, raw
            except (OSError, ValueError) as e:
                failures += 1
                print(f"reader: {e}", file=sys.stderr)
            time.sleep(period)
        with open(out, "w") as f:
            f.write(f"{parses} {failures} {versions}\n")
    elif what == "last-reply":
        with open(argv[2]) as f:
            times = [e["time"] for e in map(json.loads, f) if e.get("event") == "reply"]
        if not times:
            fail("the simulator sent no answer")
        print(f"{max(times):.6f}")
    elif what == "probes":
        url, serials = argv[2], set(argv[3:])
        try:
            results = query(url, "probe_success")
        except OSError:
            return 1
        good = {r["metric"].get("kovil_serial") for r in results if r["value"][1] == "1"}
        print("probe_success 1: " + " ".join(sorted(s for s in good if s)))
        return 0 if serials <= good else 1
    elif what == "labels":
        url = argv[2]
        with open(argv[3], "rb") as f:
            cameras = json.load(f)
        try:
            with urllib.request.urlopen(url + "/api/v1/targets?state=active", timeout=5) as r:
                active = json.load(r)["data"]["activeTargets"]
        except OSError:
            return 1
        names = {t["labels"].get("kovil_serial"): t["labels"].get("kovil_name") for t in active}
        for c in cameras:
            serial, name = received(c["serial"]), received(c["name"])
            if names.get(serial) != name:
                print(f"{serial!r}: Prometheus has {names.get(serial)!r}, want {name!r}")
                return 1
        print(f"{len(cameras)} hostile cameras labelled as received")
    else:
        fail("usage: see the top of " + argv[0])
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
