#!/usr/bin/python3
"""X11 and screenshot helpers for the GUI tests.

Run with Debian's /usr/bin/python3, which has python3-xlib.
Exit status: 0 done, 1 an expectation (--expect) not met, 2 error or usage.

  close WID              send WM_DELETE_WINDOW as a window manager does
  hints WID              "min W H" from WM_NORMAL_HINTS ("min none" if unset),
                         then "max W H" / "base W H" where set
  geometry WID           "size W H" of the client window (no decorations),
                         "pos X Y" of its top left on the root window, and
                         "frame L R T B" if a window manager set extents
  state WID              "viewable", "unviewable" or "unmapped"
  pixel FILE X Y         "R G B" (8 bits each) of one pixel
  region FILE X Y W H    "R G B SHARE": most common colour and its share
      [--expect R G B] [--min-share F]
                         with --expect: the share of that colour instead,
                         exit 1 if below F (default 1)
FILE is a PNG or anything ImageMagick reads, a binary PPM, or - for a PPM on
standard input.
"""

import argparse
import collections
import shutil
import subprocess
import sys


class Failure(Exception):
    pass


def window_id(text):
    try:
        return int(text, 0)
    except ValueError:
        raise argparse.ArgumentTypeError(f"not a window id: {text!r}")


def open_window(wid):
    from Xlib import display, error

    try:
        d = display.Display()
    except Exception as e:  # Xlib raises several kinds when there is no server
        raise Failure(f"cannot open display: {e}")
    w = d.create_resource_object("window", wid)
    try:
        w.get_attributes()
    except error.BadWindow:
        raise Failure(f"no window {wid:#x}")
    return d, w


def cmd_close(a):
    from Xlib import X
    from Xlib.protocol import event

    d, w = open_window(a.wid)
    protocols = d.intern_atom("WM_PROTOCOLS")
    delete = d.intern_atom("WM_DELETE_WINDOW")
    offered = w.get_wm_protocols() or []
    if delete not in offered:
        # The window would ignore the message; a test should hear that.
        raise Failure(f"window {a.wid:#x} does not take WM_DELETE_WINDOW")
    msg = event.ClientMessage(
        window=w, client_type=protocols, data=(32, [delete, X.CurrentTime, 0, 0, 0])
    )
    w.send_event(msg, event_mask=X.NoEventMask)
    d.sync()


def cmd_hints(a):
    from Xlib import Xutil

    _, w = open_window(a.wid)
    h = w.get_wm_normal_hints()
    flags = h.flags if h else 0
    if flags & Xutil.PMinSize:
        print(f"min {h.min_width} {h.min_height}")
    else:
        print("min none")
    if flags & Xutil.PMaxSize:
        print(f"max {h.max_width} {h.max_height}")
    if flags & Xutil.PBaseSize:
        print(f"base {h.base_width} {h.base_height}")


def cmd_geometry(a):
    from Xlib import Xatom

    d, w = open_window(a.wid)
    g = w.get_geometry()
    pos = d.screen().root.translate_coords(w, 0, 0)
    print(f"size {g.width} {g.height}")
    print(f"pos {pos.x} {pos.y}")
    extents = w.get_full_property(d.intern_atom("_NET_FRAME_EXTENTS"), Xatom.CARDINAL)
    if extents and len(extents.value) == 4:
        print("frame " + " ".join(str(v) for v in extents.value))


def cmd_state(a):
    from Xlib import X

    _, w = open_window(a.wid)
    names = {X.IsViewable: "viewable", X.IsUnviewable: "unviewable", X.IsUnmapped: "unmapped"}
    print(names[w.get_attributes().map_state])


def read_ppm(path):
    """Returns (width, height, rgb bytes) with 8 bits per channel."""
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
    pos += 1  # exactly one whitespace byte ends the header
    size = 1 if maxval < 256 else 2
    raster = data[pos : pos + width * height * 3 * size]
    if len(raster) != width * height * 3 * size:
        raise Failure("truncated PPM raster")
    if size == 2:
        raster = [int.from_bytes(raster[i : i + 2], "big") for i in range(0, len(raster), 2)]
    if size == 2 or maxval != 255:
        raster = bytes(v * 255 // maxval for v in raster)
    return width, height, raster


def check_box(width, height, x, y, w, h):
    if w < 1 or h < 1 or x < 0 or y < 0 or x + w > width or y + h > height:
        raise Failure(f"rectangle {w}x{h}+{x}+{y} is outside the {width}x{height} image")


def cmd_pixel(a):
    width, height, rgb = read_ppm(a.file)
    check_box(width, height, a.x, a.y, 1, 1)
    i = (a.y * width + a.x) * 3
    print(*rgb[i : i + 3])


def cmd_region(a):
    width, height, rgb = read_ppm(a.file)
    check_box(width, height, a.x, a.y, a.w, a.h)
    counts = collections.Counter()
    for row in range(a.y, a.y + a.h):
        line = rgb[(row * width + a.x) * 3 : (row * width + a.x + a.w) * 3]
        counts.update(zip(line[0::3], line[1::3], line[2::3]))
    total = a.w * a.h
    colour, n = counts.most_common(1)[0]
    if a.expect is None:
        print(*colour, f"{n / total:.4f}")
        return 0
    share = counts[tuple(a.expect)] / total
    print(*a.expect, f"{share:.4f}")
    if share < a.min_share:
        print(
            f"expected {a.min_share:.4f} of {a.w}x{a.h}+{a.x}+{a.y} to be {tuple(a.expect)}, "
            f"got {share:.4f}; most common {colour} at {n / total:.4f}",
            file=sys.stderr,
        )
        return 1
    return 0


def main():
    p = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    sub = p.add_subparsers(dest="cmd", required=True)
    for name, fn in (("close", cmd_close), ("hints", cmd_hints), ("geometry", cmd_geometry), ("state", cmd_state)):
        s = sub.add_parser(name)
        s.add_argument("wid", type=window_id)
        s.set_defaults(fn=fn)
    s = sub.add_parser("pixel")
    s.add_argument("file")
    s.add_argument("x", type=int)
    s.add_argument("y", type=int)
    s.set_defaults(fn=cmd_pixel)
    s = sub.add_parser("region")
    s.add_argument("file")
    for n in "x", "y", "w", "h":
        s.add_argument(n, type=int)
    s.add_argument("--expect", type=int, nargs=3, metavar=("R", "G", "B"))
    s.add_argument("--min-share", type=float, default=1.0)
    s.set_defaults(fn=cmd_region)
    a = p.parse_args()
    try:
        return a.fn(a) or 0
    except Failure as e:
        print(f"xwin {a.cmd}: {e}", file=sys.stderr)
        return 2


if __name__ == "__main__":
    sys.exit(main())
