"""What the GUI tests' checks read: the camera simulator's JSON-lines logs,
screenshots, and the colours and places the left pane is drawn with.

Standard library only, so that Debian's /usr/bin/python3 and any other
python3 can import it. Scripts outside this folder put it on sys.path.
"""

import collections
import json
import shutil
import subprocess
import sys

# The discovery request, 78 bytes with its NUL.
REQUEST = (b'{    "kovil": {        "action": '
           b'"Z400OZ22-209E-43V9-OV3O-758D479ARU60"    }}\x00')

BACKGROUND = (32, 32, 32)
TILE = (96, 96, 96)
SELECTED = (160, 160, 160)
BAR = (0, 102, 153)
SLOT_NAMES = {TILE: "tile", SELECTED: "selected", BACKGROUND: "empty"}


class Failure(Exception):
    pass


def fail(msg):
    print(msg, file=sys.stderr)
    sys.exit(1)


def events(path, kind):
    """The simulator's log entries of one kind ("recv", "reply", "http")."""
    with open(path) as f:
        return [e for e in map(json.loads, f) if e["event"] == kind]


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


def main(commands):
    """Calls commands[ARGV1] ("last-reply" names last_reply) with the rest
    of the arguments; an unreadable image fails the check."""
    try:
        commands[sys.argv[1].replace("-", "_")](*sys.argv[2:])
    except Failure as e:
        fail(str(e))
