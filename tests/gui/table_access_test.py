"""Prints the accessible tree of the program named on the command line, one
node a line: role, name and the states that matter, tab-separated, with
table cells also giving their row. Reads the AT-SPI bus of the session."""
import sys

import pyatspi


def main():
    wanted = sys.argv[1]
    desktop = pyatspi.Registry.getDesktop(0)
    apps = [app for app in desktop if app is not None and app.name == wanted]
    if not apps:
        print("no application " + wanted, file=sys.stderr)
        return 1
    seen = 0

    def walk(node, depth):
        nonlocal seen
        if node is None or depth > 40 or seen > 5000:
            return
        seen += 1
        states = node.getState()
        marks = [name for state, name in ((pyatspi.STATE_SELECTED, "selected"),
                                          (pyatspi.STATE_SHOWING, "showing"))
                 if states.contains(state)]
        print("\t".join((node.getRoleName(), node.name or "", ",".join(marks))))
        for child in node:
            walk(child, depth + 1)

    for app in apps:
        walk(app, 0)
    return 0


sys.exit(main())
