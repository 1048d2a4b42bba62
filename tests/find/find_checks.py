"""Checks of kovil-find's output against the cameras the simulator plays.

    find_checks.py json|csv|table LISTING CONFIG [IP...]
    find_checks.py watch LINES STARTED SIMLOG...

CONFIG is the simulator's --config file; IP limits the cameras expected to
those addresses. A camera's texts are the bytes the simulator sends (a lone
surrogate stands for one byte), read back as UTF-8 with U+FFFD for what is
not. Standard library only. Prints what it saw; exits 1 on a mismatch.
"""

import calendar
import csv
import io
import json
import re
import sys
import time
import unicodedata

FORMULA_FIRST = ("=", "+", "-", "@", "\t", "\r")
TIME = re.compile(r"^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\dZ$")


def fail(msg):
    print("FAILED: " + msg, file=sys.stderr)
    sys.exit(1)


def received(value):
    """The text kovil-find should print for a value of the config."""
    return value.encode("utf-8", "surrogateescape").decode("utf-8", "replace")


def expected_cameras(config, ips):
    with open(config, "rb") as f:
        entries = json.load(f)
    cameras = []
    for entry in entries:
        if ips and entry["ip"] not in ips:
            continue
        cameras.append({"serial": received(entry["serial"]),
                        "name": received(entry["Name"]),
                        "location": received(entry["Location"]),
                        "addresses": [entry["ip"]]})
    # The window's order for names that are valid UTF-8 and differ: by code
    # point, which is how the toolkit compares its strings.
    cameras.sort(key=lambda c: c["name"])
    return cameras


def read_bytes(path):
    with open(path, "rb") as f:
        return f.read()


def utf8(data, what):
    try:
        return data.decode("utf-8")
    except UnicodeDecodeError as e:
        fail("%s is not valid UTF-8: %s" % (what, e))


def check_json(listing, config, *ips):
    got = json.loads(utf8(read_bytes(listing), "the JSON listing"))
    want = expected_cameras(config, ips)
    if not isinstance(got, list):
        fail("the JSON listing is no array")
    for camera in got:
        if list(camera) != ["serial", "name", "location", "addresses", "card", "problems"]:
            fail("members %s" % list(camera))
        # Cameras on the tool's own subnet: reachable, whichever card took them.
        if camera.pop("problems") != [] or not isinstance(camera.pop("card"), (str, type(None))):
            fail("card or problems of %s" % camera["serial"])
    if got != want:
        fail("JSON listing\n  got  %r\n  want %r" % (got, want))
    print("json: %d cameras, every field as sent" % len(got))


def check_csv(listing, config, *ips):
    data = read_bytes(listing)
    text = utf8(data, "the CSV listing")
    rows = list(csv.reader(io.StringIO(text, newline=""), strict=True))
    want = expected_cameras(config, ips)
    if rows[0] != ["serial", "name", "location", "address1", "address2"]:
        fail("header %r" % rows[0])

    def guarded(value):
        return "'" + value if value.startswith(FORMULA_FIRST) else value

    expected = [[guarded(c["serial"]), guarded(c["name"]), guarded(c["location"]),
                 c["addresses"][0], ""] for c in want]
    if rows[1:] != expected:
        fail("CSV rows\n  got  %r\n  want %r" % (rows[1:], expected))
    # Every record ends with CR LF; a bare LF only inside a quoted field,
    # and never CR CR LF.
    if not data.endswith(b"\r\n") or b"\r\r\n" in data:
        fail("records do not end with one CR LF each")
    records = len(re.findall(rb'\r\n(?=(?:[^"]*"[^"]*")*[^"]*$)', data))
    if records != len(want) + 1:
        fail("%d CR LF record ends outside quotes, want %d" % (records, len(want) + 1))
    print("csv: header and %d records, CR LF, formulas guarded" % len(want))


def width(text):
    total = 0
    for ch in text:
        if unicodedata.combining(ch) or unicodedata.category(ch) in ("Mn", "Me"):
            continue
        total += 2 if unicodedata.east_asian_width(ch) in ("W", "F") else 1
    return total


def check_table(listing, config, *ips):
    data = read_bytes(listing)
    text = utf8(data, "the table")
    for ch in text:
        code = ord(ch)
        if ch != "\n" and (code < 0x20 or 0x7F <= code <= 0x9F):
            fail("raw control character U+%04X in the table" % code)
    want = expected_cameras(config, ips)
    lines = text.split("\n")
    if lines[-1] != "":
        fail("the table does not end with a line feed")
    lines = lines[:-1]
    if len(lines) != len(want) + 1:
        fail("%d lines, want a header and %d cameras" % (len(lines), len(want)))
    header = lines[0]
    if header.split() != ["NAME", "LOCATION", "ADDRESS", "ADDRESS", "2", "SERIAL"]:
        fail("header %r" % header)
    column = width(header[:header.index("ADDRESS")])
    for line, camera in zip(lines[1:], want):
        at = line.find(camera["addresses"][0])
        if at < 0:
            fail("no address %s in %r" % (camera["addresses"][0], line))
        if width(line[:at]) != column:
            fail("address of %r at column %d, header's at %d" % (line, width(line[:at]), column))
        if line != line.rstrip(" "):
            fail("trailing spaces in %r" % line)
    print("table: %d lines, no raw control character, ADDRESS at column %d in each"
          % (len(lines), column))


def check_watch(lines_path, started, *logs):
    """The watch test's cameras: KV-STAY (127.0.0.11) answers throughout;
    KV-GONE (127.0.0.12) falls silent; KV-TWO answers from 127.0.0.13, which
    falls silent, and from 127.0.0.14, which does not."""
    started = int(float(started))
    last_reply = {}
    for log in logs:
        with open(log) as f:
            for entry in map(json.loads, f):
                if entry["event"] == "reply":
                    ip = entry["src"].split(":")[0]
                    last_reply[ip] = max(last_reply.get(ip, 0), entry["time"])
    seen = {}
    for line in utf8(read_bytes(lines_path), "the watch lines").splitlines():
        event = json.loads(line)
        if list(event) != ["event", "time", "serial", "name", "location", "addresses", "card",
                           "problems"]:
            fail("members %s" % list(event))
        if event["event"] not in ("added", "changed", "lost") or not TIME.match(event["time"]):
            fail("event or time in %r" % line)
        at = calendar.timegm(time.strptime(event["time"], "%Y-%m-%dT%H:%M:%SZ"))
        seen.setdefault(event["serial"], []).append((event["event"], event["addresses"], at))
        print("%s %s %s at +%d s" % (event["event"], event["serial"], event["addresses"],
                                     at - started))

    # Event times are whole seconds, as are the times the registry keeps,
    # so the silence is counted from the whole second of the last answer.
    def silent_for(at, ip):
        return at - int(last_reply[ip])

    def early(at):
        return 0 <= at - started <= 2

    if set(seen) != {"KV-STAY", "KV-GONE", "KV-TWO"}:
        fail("events for %s" % sorted(seen))
    if seen["KV-STAY"] != [("added", ["127.0.0.11"], seen["KV-STAY"][0][2])] \
            or not early(seen["KV-STAY"][0][2]):
        fail("KV-STAY: %s, want one early added" % seen["KV-STAY"])

    gone = seen["KV-GONE"]
    if [(e, a) for e, a, _ in gone] != [("added", ["127.0.0.12"]), ("lost", ["127.0.0.12"])] \
            or not early(gone[0][2]) or not 21 <= silent_for(gone[1][2], "127.0.0.12") <= 24:
        fail("KV-GONE: %s, want added at once and lost 21 to 24 s after its last answer (%.1f)"
             % (gone, last_reply["127.0.0.12"] - started))

    two = seen["KV-TWO"]
    # Both first answers may come in one look or in two.
    first = [(e, sorted(a)) for e, a, t in two if early(t)]
    if first not in ([("added", ["127.0.0.13", "127.0.0.14"])],
                     [("added", ["127.0.0.13"]), ("changed", ["127.0.0.13", "127.0.0.14"])],
                     [("added", ["127.0.0.14"]), ("changed", ["127.0.0.13", "127.0.0.14"])]):
        fail("KV-TWO at first: %s" % first)
    later = [(e, a, t) for e, a, t in two if not early(t)]
    if len(later) != 1 or later[0][:2] != ("changed", ["127.0.0.14"]) \
            or not 21 <= silent_for(later[0][2], "127.0.0.13") <= 24:
        fail("KV-TWO later: %s, want one change to 127.0.0.14 alone 21 to 24 s after"
             " 127.0.0.13's last answer (%.1f)" % (later, last_reply["127.0.0.13"] - started))
    print("watch: added at once; KV-GONE lost %d s and KV-TWO's first address gone %d s"
          " after their last answers" % (silent_for(gone[1][2], "127.0.0.12"),
                                         silent_for(later[0][2], "127.0.0.13")))


def main():
    commands = {"json": check_json, "csv": check_csv, "table": check_table,
                "watch": check_watch}
    if len(sys.argv) < 3 or sys.argv[1] not in commands:
        fail(__doc__)
    commands[sys.argv[1]](*sys.argv[2:])


if __name__ == "__main__":
    main()
