"""What the GUI tests read from screenshots: pixels and colours, and what
the window shows in them: the left pane's tile places, tiles and bar, the
label lines, the About box's text and the camera page's colour. Each check
calls fail() with the reason when it does not hold.

Standard library only, so that Debian's /usr/bin/python3 and any other
python3 can import it. Scripts outside this folder put it on sys.path.
"""

import collections
import shutil
import subprocess
import sys

from camlog import Failure, fail, page_rgb

BACKGROUND = (32, 32, 32)
TILE = (96, 96, 96)
SELECTED = (160, 160, 160)
BAR = (0, 102, 153)
SLOT_NAMES = {TILE: "tile", SELECTED: "selected", BACKGROUND: "empty"}


def read_image(path):
    """Returns (width, height, rgb bytes) with 8 bits per channel of a
    binary PPM, of anything ImageMagick reads, or of a PPM on stdin ("-")."""
    if path == "-":
        data = sys.stdin.buffer.read()
    else:
        try:
            with open(path, "rb") as f:
                data = f.read()
        except OSError as e:
            raise Failure(str(e))
        if not data.startswith(b"P6"):
            convert = shutil.which("convert")
            if not convert:
                raise Failure("ImageMagick's convert is needed to read " + path)
            # Without -depth 8 ImageMagick may write 16 bits per channel.
            r = subprocess.run(
                [convert, path + "[0]", "-depth", "8", "ppm:-"], capture_output=True, timeout=60
            )
            if r.returncode != 0:
                raise Failure(f"convert failed on {path}: {r.stderr.decode(errors='replace').strip()}")
            data = r.stdout
    return parse_ppm(data)


def parse_ppm(data):
    fields, pos = [], 0
    while len(fields) < 4:
        while pos < len(data) and data[pos : pos + 1].isspace():
            pos += 1
        if data[pos : pos + 1] == b"#":
            pos = data.index(b"\n", pos)
            continue
        start = pos
        while pos < len(data) and not data[pos : pos + 1].isspace():
            pos += 1
        if start == pos:
            raise Failure("truncated PPM header")
        fields.append(data[start:pos])
    if fields[0] != b"P6":
        raise Failure("not a binary PPM (P6)")
    width, height, maxval = (int(f) for f in fields[1:])
    pos += 1  # exactly one whitespace byte ends the header; the raster may start with 32s
    size = 1 if maxval < 256 else 2
    raster = data[pos : pos + width * height * 3 * size]
    if len(raster) != width * height * 3 * size:
        raise Failure("truncated PPM raster")
    if size == 2:
        raster = [int.from_bytes(raster[i : i + 2], "big") for i in range(0, len(raster), 2)]
    if size == 2 or maxval != 255:
        raster = bytes(v * 255 // maxval for v in raster)
    return width, height, raster


def colours(image, x, y, w, h):
    """Counter of the (r, g, b) colours in the rectangle of a read image."""
    width, _, raster = image
    counts = collections.Counter()
    for row in range(y, y + h):
        line = raster[(row * width + x) * 3:(row * width + x + w) * 3]
        counts.update(zip(line[0::3], line[1::3], line[2::3]))
    return counts


def commonest(image, x, y, w, h):
    """The rectangle's commonest colour and the share of it."""
    colour, n = colours(image, x, y, w, h).most_common(1)[0]
    return colour, n / (w * h)


def slot_name(image, i, min_share):
    """What tile place I (from 0) of a pane shot shows: "tile", "selected",
    "empty" or "other", or "mixed" when no colour has MIN_SHARE of it."""
    # The lower part of a tile holds no text: x 20..199, y top+72..top+91.
    colour, share = commonest(image, 20, 10 + 110 * i + 72, 180, 20)
    return SLOT_NAMES.get(colour, "other") if share >= min_share else "mixed"



# ------------------------------------------------------------ pixel access

PANE = 230  # the left pane's width


def pixel(image, x, y):
    width, _, raster = image
    i = (y * width + x) * 3
    return tuple(raster[i:i + 3])


def row_bytes(image, y, x0, x1):
    width, _, raster = image
    return raster[(y * width + x0) * 3:(y * width + x1) * 3]


def runs(coords, colour_at, keep):
    """[[start, end, colour]] of stretches whose colour is kept and unchanged."""
    out = []
    for c in coords:
        p = colour_at(c)
        if keep(p) and out and out[-1][1] == c and out[-1][2] == p:
            out[-1][1] = c + 1
        elif keep(p):
            out.append([c, c + 1, p])
    return out


def bar_top(image, columns=1):
    """The top row of the bar: the lowest rows whose left COLUMNS pixels
    are all bar colour."""
    height = image[1]
    top = height
    while top > 0 and commonest(image, 0, top - 1, columns, 1) == (BAR, 1.0):
        top -= 1
    return top


# ---------------------------------------------------------- the left pane

def slots(path, n="6", min_share="0.95", *, gaps=False):
    """The pane's first N tile places, one word each (see slot_name), as far
    as the shot reaches; with --gaps a place whose gap below is not all
    background gets "+gap"."""
    image = read_image(path)
    out = []
    for i in range(int(n)):
        if 10 + 110 * i + 92 > image[1]:  # the place's text-free rows run past the shot
            break
        name = slot_name(image, i, float(min_share))
        if gaps and commonest(image, 0, 10 + 110 * i + 100, PANE, 10) != (BACKGROUND, 1.0):
            name += "+gap"
        out.append(name)
    print(" ".join(out))


def button_row(path):
    """The middle row of the buttons: the bar starts bh + 10 px above the
    bottom, the buttons 5 px below its top."""
    image = read_image(path)
    height = image[1]
    top = bar_top(image, 2)
    bh = height - top - 10
    if not 10 <= bh <= 100:
        fail("no button bar at the bottom of the pane (bar %d px)" % (height - top))
    print(top + 5 + bh // 2)


def button_bar(path):
    """"TOP BH MIDDLE" of the bar at the pane's foot, checked: bar colour
    5 px above and below the buttons across the pane, background right above
    it, and two buttons 109 px wide at x 4 and 117 along the middle row."""
    image = read_image(path)
    width, height, raster = image
    # Left of the buttons the bar is all there is.
    top = bar_top(image, 4)
    bh = height - top - 10
    if not 10 <= bh <= 100:
        fail(f"no bar of (0,102,153) at the pane's foot ({height - top} rows)")
    if commonest(image, 0, top, PANE, 5) != (BAR, 1.0):
        fail("the bar does not run 5 px above the buttons, across the pane")
    if commonest(image, 0, top - 1, PANE, 1) != (BACKGROUND, 1.0):
        fail("the row above the bar is not the pane's background")
    middle = top + 5 + bh // 2
    spans = [(a, b - a) for a, b, _ in
             runs(range(PANE), lambda x: pixel(image, x, middle) != BAR, lambda p: p)]
    if spans != [(4, 109), (117, 109)]:
        fail(f"buttons (x, width) along row {middle}: {spans}, want [(4, 109), (117, 109)]")
    if commonest(image, 0, height - 5, PANE, 5) != (BAR, 1.0):
        fail("the bar does not run 5 px below the buttons")
    print(top, bh, middle)


def bar(path):
    """"TOP BUTTONS COLUMNS" of the bar: its top row, each button as X+W
    along the bar's middle row, and each button's rows as Y+H at its middle
    column ("gappy" if they are not one run); "none" without a bar."""
    image = read_image(path)
    height = image[1]
    top = bar_top(image)
    if top == height:
        print("none")
        return
    # Buttons are whatever is not bar colour inside the bar.
    mid = (top + height) // 2
    merged = runs(range(PANE), lambda x: pixel(image, x, mid) != BAR, lambda p: p)
    cols = []
    for a, b, _ in merged:
        c = (a + b) // 2
        ys = [y for y in range(top, height) if pixel(image, c, y) != BAR]
        cols.append("%d+%d" % (ys[0], len(ys)) if ys and len(ys) == ys[-1] - ys[0] + 1 else "gappy")
    print(top, ",".join("%d+%d" % (a, b - a) for a, b, _ in merged), ",".join(cols))


def bar_above(path, top):
    """How many pixels of bar colour the pane has above row TOP."""
    image = read_image(path)
    print(sum(1 for y in range(int(top)) for x in range(PANE) if pixel(image, x, y) == BAR))


def tile_runs(path, x="200", *, above_bar=False):
    """The tiles down column X (200: clear of the labels and the rounded
    corners), as "TOP-END:GREY" each; with --above-bar only those above
    the bar."""
    image = read_image(path)
    end = bar_top(image) if above_bar else image[1]
    found = runs(range(end), lambda y: pixel(image, int(x), y), lambda p: p in (TILE, SELECTED))
    print(" ".join("%d-%d:%d" % (a, b, p[0]) for a, b, p in found))


def hrow(path, y):
    """The stretches of row Y across the pane that are not background."""
    image = read_image(path)
    found = runs(range(PANE), lambda x: pixel(image, x, int(y)), lambda p: p != BACKGROUND)
    print(" ".join("%d-%d" % (a, b) for a, b, _ in found))


def bands(path, top):
    """The rightmost text pixel of each line of the label of the tile at TOP."""
    image = read_image(path)
    top = int(top)
    out, inside = [], False
    for y in range(top + 10, min(top + 100, image[1])):
        xs = [x for x in range(10, 220) if min(pixel(image, x, y)) > 200]
        if xs and inside:
            out[-1] = max(out[-1], xs[-1])
        elif xs:
            out.append(xs[-1])
        inside = bool(xs)
    print(" ".join(map(str, out)))


def white(path, x, y, w, h):
    """How many pixels of the rectangle are white."""
    image = read_image(path)
    x, y, w, h = map(int, (x, y, w, h))
    print(sum(1 for yy in range(y, y + h) for xx in range(x, x + w)
              if pixel(image, xx, yy) == (255, 255, 255)))


def same(path_a, ya, path_b, yb, h):
    """H rows of shot A from row YA equal those of shot B from row YB."""
    a, b = read_image(path_a), read_image(path_b)
    ya, yb, h = int(ya), int(yb), int(h)
    # Left of the overlay scroll indicator, which comes and goes by itself.
    return 0 if all(row_bytes(a, ya + i, 0, 224) == row_bytes(b, yb + i, 0, 224)
                    for i in range(h)) else 1


def text_drawn(path, least="500"):
    """Text is drawn: more than LEAST dark pixels in the upper half of the
    shot, 10 px in from its edges."""
    w, h, rgb = read_image(path)
    dark = sum(1 for y in range(10, h // 2) for x in range(10, w - 10)
               if sum(rgb[(y * w + x) * 3:(y * w + x) * 3 + 3]) < 300)
    print("dark pixels in the upper text area: %d" % dark)
    return 0 if dark > int(least) else 1


def near(path, x, y, r, g, b, tol):
    """Pixel X Y is R G B within TOL on each channel."""
    x, y, r, g, b, tol = map(int, (x, y, r, g, b, tol))
    got = pixel(read_image(path), x, y)
    ok = all(abs(v - e) <= tol for v, e in zip(got, (r, g, b)))
    if not ok:
        print("pixel %d,%d is %s, wanted %s" % (x, y, got, (r, g, b)), file=sys.stderr)
    return 0 if ok else 1


# ------------------------------------------------------ the rest of the window

def page_shows(path, sim, serial):
    """The area below the camera page's text has the page colour of SERIAL
    (see camlog.page_rgb)."""
    want = page_rgb(sim, serial)
    got, share = commonest(read_image(path), 600, 500, 600, 280)
    if share < 0.99 or max(abs(a - b) for a, b in zip(got, want)) > 3:
        fail("page shows %s (%.2f of the area), want %s for %s" % (got, share, list(want), serial))


def about_text(path):
    """Three lines of dark text, the third after an empty line, and the
    link in blue right below them, left-aligned with the text."""
    width, height, raster = read_image(path)
    rows = []
    for y in range(height):
        dark, blue = [], []
        for x in range(48, width - 10):
            r, g, b = raster[(y * width + x) * 3:(y * width + x) * 3 + 3]
            if r + g + b < 300:
                dark.append(x)
            elif b > r + 60 and b > 120:
                blue.append(x)
        rows.append("d" if dark else "b" if blue else " ")
        if dark or blue:
            rows[-1] += " %d" % min(dark or blue)
    found = []  # (kind, first row, last row, leftmost x)
    for y, row in enumerate(rows):
        kind = row[0]
        if kind == " ":
            continue
        left = int(row[2:])
        if found and found[-1][0] == kind and found[-1][2] == y - 1:
            k, y0, _, x0 = found[-1]
            found[-1] = (k, y0, y, min(x0, left))
        else:
            found.append((kind, y, y, left))
    # The button row below has dark text of its own.
    found = [r for r in found if r[2] - r[1] >= 4][:4]
    print("text runs (kind, rows, left):", found)
    if [r[0] for r in found] != ["d", "d", "d", "b"]:
        fail("want three dark lines and a link")
    pitch = found[1][1] - found[0][1]
    if not 1.6 * pitch <= found[2][1] - found[1][1] <= 2.4 * pitch:
        fail("no empty line before the third line")
    if not found[3][1] - found[2][1] <= 1.6 * pitch:
        fail("the link is not right below the text")
    if abs(found[3][3] - min(r[3] for r in found[:3])) > 3:
        fail("the link is not left-aligned with the text")


# ------------------------------------------------------------- the command

def main(commands):
    """Calls commands[ARGV1] ("last-reply" names last_reply) with the rest
    of the arguments, "--name=value" or "--name" (true) as keywords; exits
    with what it returns. An unreadable image or log fails the check."""
    args, options = [], {}
    for a in sys.argv[2:]:
        if a.startswith("--"):
            name, _, value = a[2:].partition("=")
            options[name.replace("-", "_")] = value if _ else True
        else:
            args.append(a)
    try:
        sys.exit(commands[sys.argv[1].replace("-", "_")](*args, **options) or 0)
    except (Failure, OSError) as e:
        fail(str(e))
