#!/usr/bin/python3
"""Reads screenshots, window icons and simulator logs for wine_gui_test.sh.

Run with Debian's /usr/bin/python3 (python3-xlib). Exit status 1 with the
reason on stderr when a check does not hold.

  tiles PPM N          the first N tile slots, "tile" / "selected" / "empty"
                       each, or "mixed" when no colour covers the slot
  bar PPM              "TOP BH MIDDLE": the bar's top row, the button height
                       and the middle row of the buttons; the buttons are
                       109 px wide at x 4 and 117 (white-ish, not blue)
  icon WID PNG         the window's 32 x 32 _NET_WM_ICON matches PNG
  gets LOG             the addresses of the GET / requests, one a line
  unicasts LOG DST T   the requests from T (epoch seconds) on went to DST
                       alone, the request bytes each, 8 to 12 a second
"""

import os
import subprocess
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "lab"))
from shots import BACKGROUND, BAR, REQUEST, commonest, events, fail, main, read_image, slot_name


def tiles(path, n):
    # A tile is 210 x 100 at x 10, y 10 + 110 i; the gap under it is
    # background.
    image = read_image(path)
    out = []
    for i in range(int(n)):
        name = slot_name(image, i, 0.98)
        gap, gap_share = commonest(image, 0, 10 + 110 * i + 100, 230, 10)
        if gap != BACKGROUND or gap_share < 1:
            name += "+gap"
        out.append(name)
    print(" ".join(out))


def bar(path):
    image = read_image(path)
    _, height, _ = image
    top = height
    # Left of the buttons the bar is all there is.
    while top > 0 and commonest(image, 0, top - 1, 4, 1) == (BAR, 1.0):
        top -= 1
    bh = height - top - 10
    if not 10 <= bh <= 100:
        fail(f"no bar of (0,102,153) at the pane's foot ({height - top} rows)")
    if commonest(image, 0, top, 230, 5) != (BAR, 1.0):
        fail("the bar does not run 5 px above the buttons, across the pane")
    if commonest(image, 0, top - 1, 230, 1) != (BACKGROUND, 1.0):
        fail("the row above the bar is not the pane's background")
    middle = top + 5 + bh // 2
    width, _, raster = image
    row = raster[middle * width * 3:(middle * width + 230) * 3]
    blue = [tuple(row[i:i + 3]) == BAR for i in range(0, len(row), 3)]
    spans, start = [], None
    for x, b in enumerate(blue + [True]):
        if not b and start is None:
            start = x
        elif b and start is not None:
            spans.append((start, x - start))
            start = None
    if spans != [(4, 109), (117, 109)]:
        fail(f"buttons (x, width) along row {middle}: {spans}, want [(4, 109), (117, 109)]")
    if commonest(image, 0, height - 5, 230, 5) != (BAR, 1.0):
        fail("the bar does not run 5 px below the buttons")
    print(top, bh, middle)


def icon(wid, png):
    from Xlib import Xatom, display

    d = display.Display()
    w = d.create_resource_object("window", int(wid, 0))
    prop = w.get_full_property(d.intern_atom("_NET_WM_ICON"), Xatom.CARDINAL)
    if not prop:
        fail("no _NET_WM_ICON")
    data, sizes, got = list(prop.value), [], None
    while len(data) >= 2:
        w_, h_ = data[0], data[1]
        sizes.append(f"{w_}x{h_}")
        if (w_, h_) == (32, 32):
            got = data[2:2 + 32 * 32]
        data = data[2 + w_ * h_:]
    if got is None:
        fail(f"no 32 x 32 icon among {sizes}")
    want = subprocess.run(["convert", png, "-depth", "8", "rgba:-"],
                          capture_output=True, check=True).stdout
    worst = 0
    for i, argb in enumerate(got):
        a, r, g, b = argb >> 24 & 255, argb >> 16 & 255, argb >> 8 & 255, argb & 255
        wr, wg, wb, wa = want[i * 4:i * 4 + 4]
        worst = max(worst, abs(a - wa))
        if wa == 255:  # colour only counts where the pixel is opaque
            worst = max(worst, abs(r - wr), abs(g - wg), abs(b - wb))
    print(f"icons {' '.join(sizes)}; 32 x 32 differs from {png.rsplit('/', 1)[-1]} by {worst} at most")
    if worst > 8:
        fail("the 32 x 32 icon is not the program's")


def gets(path):
    for e in events(path, "http"):
        if e["method"] == "GET" and e["path"] == "/":
            print(e["dst"].split(":")[0])


def unicasts(path, dst, since):
    got = [e for e in events(path, "recv") if e["time"] >= float(since)]
    if not got:
        fail(f"no request reached {dst}")
    for e in got:
        if e["dst"] != dst or bytes.fromhex(e["hex"]) != REQUEST:
            fail(f"{e['len']} bytes to {e['dst']}, want the request to {dst}")
    first = got[0]["time"]
    window = [e for e in got if first <= e["time"] < first + 3]
    print(f"first {first - float(since):.2f} s after the entry, {len(window) / 3:.1f} a second")
    if not 24 <= len(window) <= 36:
        fail(f"{len(window)} requests in 3 s, want 24 to 36")


if __name__ == "__main__":
    main(globals())
