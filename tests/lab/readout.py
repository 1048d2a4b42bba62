#!/usr/bin/python3
"""Readings and checks of screenshots and camera simulator logs for the
GUI tests, one command a call (lab.sh's lab_read):

  readout.py COMMAND ARG... [--option=value | --flag]

A reading prints what it found; a check that does not hold says why on
stderr and exits 1 (some, like same and near, just exit 1). The commands
are the functions of camlog.py (simulator logs), shots.py (screenshots),
pagelog.py (page loads) and reports.py (kovil-find's JSON), with "-" for
"_": for example `last-reply LOG` or `slots SHOT 4 0.98 --gaps`.
"""

import sys

import camlog
import pagelog
import reports
import shots


def expired_between(before, after, spread):
    """A camera's tile was last seen BEFORE s and first missed AFTER s after
    its last answer: less than SPREAD apart, and 21 to 23 s (the 0.1 s over
    23 is for a late timer tick)."""
    b, a, spread = float(before), float(after), float(spread)
    if not (a - b < spread and a >= 21 and b <= 23.1):
        print(f"went between {b:.3f} and {a:.3f} s, want within {spread} s in 21 to 23",
              file=sys.stderr)
        return 1
    return 0


COMMANDS = {name: getattr(module, name) for module, names in (
    (camlog, "count gets get_addresses last_reply recv_after unicasts broadcasts "
             "received_lengths page_colour got_from first_within none_to count_since count_to "
             "first_since once_per_broadcast request_times paced answered_ports pages_served"),
    (shots, "slots button_row button_bar bar bar_above tile_runs hrow bands white same near "
            "page_shows about_text text_drawn"),
    (pagelog, "page_times event_order server_times"),
    (reports, "serials field holds rejections"),
) for name in names.split()}

COMMANDS["expired_between"] = expired_between

if __name__ == "__main__":
    shots.main(COMMANDS)
