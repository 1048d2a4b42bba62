"""kovil-find's JSON output read back: the serials of a listing and checks
of a diagnosis report. Each check says on stderr what does not hold and
exits 1.

Standard library only.
"""

import json
import sys


def load(path):
    with open(path) as f:
        return json.load(f)


def serials(listing):
    """The serials listed, in order, on one line."""
    print(" ".join(c["serial"] for c in load(listing)))


def field(path, name):
    """One top-level field of a JSON object."""
    print(load(path)[name])


def holds(path, *checks):
    """Each CHECK, one Python expression over d (the JSON value in PATH,
    exactly one or this fails) and x (the JSON value of a file named first
    as @FILE, if one is), holds; else names those that do not and prints
    the report."""
    with open(path) as f:
        text = f.read()
    d = json.loads(text)
    x = None
    checks = list(checks)
    if checks and checks[0].startswith("@"):
        x = load(checks.pop(0)[1:])
    bad = [c for c in checks if not eval(c, {"d": d, "x": x})]
    for c in bad:
        print("does not hold: " + c, file=sys.stderr)
    if bad:
        print(text, file=sys.stderr)
    return 1 if bad else 0


def rejections(path):
    """A diagnosis report's received counts and hints, a JSON line each."""
    d = load(path)
    print(json.dumps(d["received"]))
    print(json.dumps(d["hints"]))
