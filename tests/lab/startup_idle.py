#!/usr/bin/python3
"""Start-up and idle CPU of a window program, for scripts/compare-bench.sh:
starts CMD, times exec to the mapping of its window named TITLE (a MapNotify
on the root window, asked for before the start, so nothing is polled), lets
it settle, then counts the CPU time of the process and of everything it
started over an idle spell; closes the window as a user does and waits for
the end.

  startup_idle.py TITLE SETTLE SPELL -- CMD...
  prints "startup S cpu PERCENT tree PERCENT status N" (PERCENT of one core)

Run with Debian's /usr/bin/python3 (python3-xlib), DISPLAY set.
"""

import os
import select
import subprocess
import sys
import time

from Xlib import X, display, error
from Xlib.protocol import event


def cpu_ns(pid):
    """Thread id -> nanoseconds on a CPU, for each thread of the process
    (schedstat is exact where the tick counts of stat would round an idle
    spell to 0)."""
    times = {}
    for task in os.listdir("/proc/%d/task" % pid):
        try:
            with open("/proc/%d/task/%s/schedstat" % (pid, task)) as f:
                times[int(task)] = int(f.read().split()[0])
        except OSError:
            pass  # a thread that ended meanwhile
    return times


def tree(pid):
    """PID and every process below it."""
    parent = {}
    for entry in os.listdir("/proc"):
        if entry.isdigit():
            try:
                with open("/proc/%s/stat" % entry) as f:
                    parent[int(entry)] = int(f.read().rsplit(")", 1)[1].split()[1])
            except OSError:
                pass
    found, grew = {pid}, True
    while grew:
        below = {p for p, pp in parent.items() if pp in found} - found
        grew = bool(below)
        found |= below
    return found


def tree_cpu(pids):
    total = {}
    for p in pids:
        try:
            total[p] = cpu_ns(p)
        except OSError:
            pass
    return total


def title_of(d, window):
    try:
        name = window.get_full_property(d.intern_atom("_NET_WM_NAME"), X.AnyPropertyType)
        if name is not None:
            return name.value.decode("utf-8", "replace")
        return window.get_wm_name() or ""
    except error.XError:
        return ""


def wait_mapped(d, title, deadline):
    while time.monotonic() < deadline:
        while d.pending_events():
            ev = d.next_event()
            if ev.type == X.MapNotify and title_of(d, ev.window) == title:
                return time.monotonic(), ev.window
        select.select([d.fileno()], [], [], max(0.0, deadline - time.monotonic()))
    raise SystemExit("startup_idle: no window named %r was mapped" % title)


def close(d, window):
    protocols = d.intern_atom("WM_PROTOCOLS")
    delete = d.intern_atom("WM_DELETE_WINDOW")
    window.send_event(event.ClientMessage(window=window, client_type=protocols,
                                          data=(32, [delete, X.CurrentTime, 0, 0, 0])),
                      event_mask=X.NoEventMask)
    d.sync()


def main(title, settle, spell, dash, *cmd):
    if dash != "--" or not cmd:
        raise SystemExit(__doc__)
    d = display.Display()
    d.screen().root.change_attributes(event_mask=X.SubstructureNotifyMask)
    d.sync()
    begun = time.monotonic()
    child = subprocess.Popen(cmd, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL)
    try:
        mapped, window = wait_mapped(d, title, begun + 30)
        time.sleep(float(settle))
        pids = tree(child.pid)
        first, t0 = tree_cpu(pids), time.monotonic()
        time.sleep(float(spell))
        last, t1 = tree_cpu(pids), time.monotonic()

        def share(ps):
            # A thread that began in the spell counts whole; one that ended
            # in it is lost, which only an idle pool of workers would do.
            spent = sum(ns - first.get(p, {}).get(tid, 0)
                        for p in ps if p in last for tid, ns in last[p].items())
            return 100.0 * spent / 1e9 / (t1 - t0)

        close(d, window)
        status = child.wait(timeout=15)
    finally:
        if child.poll() is None:
            child.kill()
            child.wait()
    print("startup %.3f cpu %.2f tree %.2f status %d"
          % (mapped - begun, share([child.pid]), share(pids), status))


if __name__ == "__main__":
    main(*sys.argv[1:])
