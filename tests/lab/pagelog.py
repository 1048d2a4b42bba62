"""Page loads as the panel host and the slow page server (slow_page.py)
logged them: the host's "page TIME KIND URL [CODE]" lines and the server's
"start|end HOST PATH TIME" lines. Each check calls fail() with the reason
when it does not hold.

Standard library only.
"""

from camlog import fail


def page_times(log, kind, url):
    """Times of the host's page events of one kind and address."""
    for line in open(log):
        f = line.split()
        if len(f) >= 4 and f[0] == "page" and f[2] == kind and f[3] == url:
            print(f[1])


def event_order(log, old, new):
    """The web view's events from the superseded load's error on: the
    error, at once a "loaded" that already names the new page, then the
    new page's "navigating", and its own "loaded" last."""
    events = [line.split()[2:5] for line in open(log) if line.startswith("page ")]
    starts = [i for i, e in enumerate(events) if e[:2] == ["error", old]]
    if not starts:
        fail("no error event for %s" % old)
    seen = [" ".join(e) for e in events[starts[-1]:]]
    print("events from the superseded load's end:", "; ".join(seen))
    kinds = [(e[0], e[1]) for e in events[starts[-1]:]]
    want = [("error", old), ("loaded", new)]
    if kinds[:2] != want:
        fail("the first two events are not %s" % want)
    rest = kinds[2:]
    if ("navigating", new) not in rest:
        fail("no navigating event for %s" % new)
    if ("loaded", new) not in rest[rest.index(("navigating", new)):]:
        fail("no loaded event for %s after its navigating" % new)


def server_times(log, kind, address):
    """Times of the slow page server's "start" or "end" lines for ADDRESS."""
    for line in open(log):
        f = line.split()
        if f[0] == kind and f[1] == address:
            print(f[3])
