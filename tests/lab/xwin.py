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
  icon WID PNG           how far the window's 32 x 32 _NET_WM_ICON is from
                         PNG; exit 1 if by more than 8 on a channel
  cursor                 the pointer's sprite: "WxH-HASH", HASH of its pixels
  popups                 mapped override-redirect windows on the screen
                         (menus, tooltips), the topmost first: "X Y W H"
  pixel FILE X Y         "R G B" (8 bits each) of one pixel
  region FILE X Y W H    "R G B SHARE": most common colour and its share
      [--expect R G B] [--min-share F]
                         with --expect: the share of that colour instead,
                         exit 1 if below F (default 1)
FILE is a PNG or anything ImageMagick reads, a binary PPM, or - for a PPM on
standard input.
"""

import argparse
import hashlib
import subprocess
import sys

from shots import Failure, colours, read_image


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


def cmd_icon(a):
    from Xlib import Xatom

    d, w = open_window(a.wid)
    prop = w.get_full_property(d.intern_atom("_NET_WM_ICON"), Xatom.CARDINAL)
    if not prop:
        raise Failure("no _NET_WM_ICON")
    data, sizes, got = list(prop.value), [], None
    while len(data) >= 2:
        w_, h_ = data[0], data[1]
        sizes.append(f"{w_}x{h_}")
        if (w_, h_) == (32, 32):
            got = data[2:2 + 32 * 32]
        data = data[2 + w_ * h_:]
    if got is None:
        raise Failure(f"no 32 x 32 icon among {sizes}")
    r = subprocess.run(["convert", a.png, "-depth", "8", "rgba:-"], capture_output=True, timeout=60)
    if r.returncode != 0:
        raise Failure(f"convert failed on {a.png}: {r.stderr.decode(errors='replace').strip()}")
    want = r.stdout
    worst = 0
    for i, argb in enumerate(got):
        al, red, green, blue = argb >> 24 & 255, argb >> 16 & 255, argb >> 8 & 255, argb & 255
        wr, wg, wb, wa = want[i * 4:i * 4 + 4]
        worst = max(worst, abs(al - wa))
        if wa == 255:  # colour only counts where the pixel is opaque
            worst = max(worst, abs(red - wr), abs(green - wg), abs(blue - wb))
    print(f"icons {' '.join(sizes)}; 32 x 32 differs from {a.png.rsplit('/', 1)[-1]} by {worst} at most")
    if worst > 8:
        print("the 32 x 32 icon is not the program's", file=sys.stderr)
        return 1
    return 0


def display_or_fail():
    from Xlib import display

    try:
        return display.Display()
    except Exception as e:  # Xlib raises several kinds when there is no server
        raise Failure(f"cannot open display: {e}")


def cmd_cursor(a):
    d = display_or_fail()
    d.xfixes_query_version()
    image = d.xfixes_get_cursor_image(d.screen().root)
    pixels = hashlib.md5(repr(list(image.cursor_image)).encode()).hexdigest()[:12]
    print("%dx%d-%s" % (image.width, image.height, pixels))


def cmd_popups(a):
    from Xlib import X

    found = []
    for w in display_or_fail().screen().root.query_tree().children:
        attributes = w.get_attributes()
        if attributes.override_redirect and attributes.map_state == X.IsViewable:
            g = w.get_geometry()
            # GTK keeps a 10x10 window of its own off the screen.
            if g.x + g.width > 0 and g.y + g.height > 0:
                found.append("%d %d %d %d" % (g.x, g.y, g.width, g.height))
    if found:
        print("\n".join(reversed(found)))


def check_box(width, height, x, y, w, h):
    if w < 1 or h < 1 or x < 0 or y < 0 or x + w > width or y + h > height:
        raise Failure(f"rectangle {w}x{h}+{x}+{y} is outside the {width}x{height} image")


def cmd_pixel(a):
    width, height, rgb = read_image(a.file)
    check_box(width, height, a.x, a.y, 1, 1)
    i = (a.y * width + a.x) * 3
    print(*rgb[i : i + 3])


def cmd_region(a):
    image = read_image(a.file)
    check_box(*image[:2], a.x, a.y, a.w, a.h)
    counts = colours(image, a.x, a.y, a.w, a.h)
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
    for name, fn in (("cursor", cmd_cursor), ("popups", cmd_popups)):
        sub.add_parser(name).set_defaults(fn=fn)
    s = sub.add_parser("icon")
    s.add_argument("wid", type=window_id)
    s.add_argument("png")
    s.set_defaults(fn=cmd_icon)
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
