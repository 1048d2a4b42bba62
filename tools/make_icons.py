#!/usr/bin/env python3
"""Draws the application icon: app/resources/app_icon{.ico,_16/32/48.png} and the
ui/app_icon_32.xpm that the Linux build compiles in.

Python 3 standard library only. The output is deterministic: running the
script again rewrites the same bytes.
"""

import math
import os
import struct
import zlib

OUT_DIR = os.path.normpath(
    os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "app", "resources"))

# Windows looks the icon group up in this order, so the ICO keeps it too.
ICO_ORDER = (32, 48, 16)

OUTLINE = (0x26, 0x2e, 0x38)
BODY_TOP = (0xf6, 0xf8, 0xfa)
BODY_BOTTOM = (0xb9, 0xc2, 0xcc)
HOOD_TOP = (0x5f, 0x70, 0x82)
HOOD_BOTTOM = (0x3e, 0x4b, 0x59)
LENS_RIM = (0x14, 0x19, 0x20)
METAL_LIGHT = (0xa8, 0xb3, 0xbe)
METAL_DARK = (0x4a, 0x55, 0x61)
GLASS_LIGHT = (0x6c, 0xb4, 0xff)
GLASS_DARK = (0x0c, 0x2c, 0x66)
SHINE = (0xff, 0xff, 0xff)
SHINE_SOFT = (0x9c, 0xc8, 0xf5)
LED = (0xe5, 0x3b, 0x2e)
STAND_LIGHT = (0x8a, 0x96, 0xa2)
STAND_DARK = (0x55, 0x61, 0x6d)
SIGNAL = (0x12, 0xa1, 0x5a)
SIGNAL_SOFT = (0x7f, 0xcf, 0xa3)


def lerp(c0, c1, t):
    t = min(max(t, 0.0), 1.0)
    return tuple(a + (b - a) * t for a, b in zip(c0, c1))


# Shapes are (test, bbox) pairs in pixel coordinates; pixel (i, j) covers
# [i, i+1) x [j, j+1).

def rrect(x0, y0, x1, y1, r):
    def inside(x, y):
        cx = min(max(x, x0 + r), x1 - r)
        cy = min(max(y, y0 + r), y1 - r)
        return (x - cx) ** 2 + (y - cy) ** 2 <= r * r
    return inside, (x0, y0, x1, y1)


def circle(cx, cy, r):
    def inside(x, y):
        return (x - cx) ** 2 + (y - cy) ** 2 <= r * r
    return inside, (cx - r, cy - r, cx + r, cy + r)


def arc(cx, cy, radius, half_width, centre_deg, span_deg):
    """Band of a circle with round caps; angles are measured with y pointing down."""
    a0 = math.radians(centre_deg - span_deg / 2)
    a1 = math.radians(centre_deg + span_deg / 2)
    ends = [(cx + radius * math.cos(a), cy + radius * math.sin(a)) for a in (a0, a1)]
    mid = math.radians(centre_deg)

    def inside(x, y):
        d = math.hypot(x - cx, y - cy)
        if abs(d - radius) <= half_width:
            a = math.atan2(y - cy, x - cx)
            off = (a - mid + math.pi) % (2 * math.pi) - math.pi
            if abs(off) <= (a1 - a0) / 2:
                return True
        return any((x - ex) ** 2 + (y - ey) ** 2 <= half_width ** 2 for ex, ey in ends)
    r = radius + half_width
    return inside, (cx - r, cy - r, cx + r, cy + r)


def above(shape, y_limit):
    test, (x0, y0, x1, y1) = shape
    return (lambda x, y: y < y_limit and test(x, y)), (x0, y0, x1, min(y1, y_limit))


def vertical(c0, c1, y0, y1):
    return lambda x, y: lerp(c0, c1, (y - y0) / (y1 - y0))


def radial(c0, c1, cx, cy, r):
    return lambda x, y: lerp(c0, c1, math.hypot(x - cx, y - cy) / r)


def diagonal(c0, c1, x0, y0, length):
    return lambda x, y: lerp(c0, c1, ((x - x0) + (y - y0)) / length)


def render(size, layers, grid=8):
    """Supersamples the layers (painted bottom first) into rows of RGB or None.

    The silhouette is cut at half coverage because the 8-bit ICO only has a
    1-bit mask; inside it the samples are averaged, so only the interior is
    anti-aliased and the edge never blends into a background colour.
    """
    top_first = list(reversed(layers))
    offsets = [(k + 0.5) / grid for k in range(grid)]
    rows = []
    for j in range(size):
        row = []
        for i in range(size):
            live = [(test, paint) for (test, (bx0, by0, bx1, by1)), paint in top_first
                    if bx0 <= i + 1 and bx1 >= i and by0 <= j + 1 and by1 >= j]
            acc = [0.0, 0.0, 0.0]
            hits = 0
            for oy in offsets:
                y = j + oy
                for ox in offsets:
                    x = i + ox
                    for test, paint in live:
                        if test(x, y):
                            c = paint(x, y) if callable(paint) else paint
                            acc[0] += c[0]
                            acc[1] += c[1]
                            acc[2] += c[2]
                            hits += 1
                            break
            if hits * 2 >= grid * grid:
                row.append(tuple(int(v / hits + 0.5) for v in acc))
            else:
                row.append(None)
        rows.append(row)
    return rows


def outlined(outer, inner, paint):
    return [(outer, OUTLINE), (inner, paint)]


def camera_layers(g):
    """The camera in vector form; g holds the per-size geometry."""
    layers = []
    # Signal arcs above the body: the camera is on the network.
    sx, sy = g["signal"]
    for radius, hw in g["arcs"]:
        layers.append((arc(sx, sy, radius, hw, -90, g["arc_span"]), SIGNAL))
    layers.append((rrect(*g["dot"]), SIGNAL))

    # Stand: stem, then the base plate over it.
    w = g["line"]
    x0, y0, x1, y1 = g["stem"]
    layers += outlined(rrect(x0, y0, x1, y1, 0.0),
                       rrect(x0 + w, y0, x1 - w, y1, 0.0),
                       vertical(STAND_LIGHT, STAND_DARK, y0, y1))
    x0, y0, x1, y1 = g["base"]
    layers += outlined(rrect(x0, y0, x1, y1, g["base_r"]),
                       rrect(x0 + w, y0 + w, x1 - w, y1 - w, max(g["base_r"] - w, 0.0)),
                       vertical(STAND_LIGHT, STAND_DARK, y0, y1))

    # Body with a darker hood along its top.
    x0, y0, x1, y1 = g["body"]
    r = g["body_r"]
    layers += outlined(rrect(x0, y0, x1, y1, r),
                       rrect(x0 + w, y0 + w, x1 - w, y1 - w, r - w),
                       vertical(BODY_TOP, BODY_BOTTOM, y0 + w, y1 - w))
    hy = g["hood"]
    layers.append((above(rrect(x0 + w, y0 + w, x1 - w, y1 - w, r - w), hy),
                   vertical(HOOD_TOP, HOOD_BOTTOM, y0 + w, hy)))
    layers.append((rrect(x0 + w, hy, x1 - w, hy + w, 0.0), OUTLINE))
    layers.append((rrect(*g["led"]), LED))

    # Lens, viewed from the front at the left end of the body.
    cx, cy = g["lens"]
    rim, metal, inner, glass = g["lens_r"]
    layers.append((circle(cx, cy, rim), LENS_RIM))
    layers.append((circle(cx, cy, metal), diagonal(METAL_LIGHT, METAL_DARK,
                                                   cx - metal, cy - metal, 4 * metal)))
    layers.append((circle(cx, cy, inner), LENS_RIM))
    layers.append((circle(cx, cy, glass), radial(GLASS_LIGHT, GLASS_DARK,
                                                 cx - glass * 0.35, cy - glass * 0.35,
                                                 glass * 1.5)))
    layers.append((circle(*g["shine"]), SHINE))
    layers.append((circle(*g["shine2"]), SHINE_SOFT))
    return layers


GEOMETRY = {
    32: {
        "line": 1.0,
        "signal": (23.0, 10.0), "arcs": [(4.2, 1.1), (7.8, 1.1)], "arc_span": 96,
        "dot": (21.0, 9.0, 25.0, 12.0, 1.0),
        "stem": (20.0, 25.0, 25.0, 29.0),
        "base": (15.0, 28.0, 30.0, 31.0), "base_r": 1.5,
        "body": (11.0, 14.0, 31.0, 26.0), "body_r": 3.0, "hood": 17.0,
        "led": (26.0, 19.0, 28.0, 21.0, 0.3),
        "lens": (8.5, 20.0), "lens_r": (7.8, 7.0, 5.0, 5.0),
        "shine": (6.6, 18.0, 1.4), "shine2": (10.4, 22.2, 0.8),
    },
    48: {
        "line": 2.0,
        "signal": (34.0, 15.0), "arcs": [(6.2, 1.6), (11.4, 1.6)], "arc_span": 96,
        "dot": (32.0, 13.0, 36.0, 17.0, 1.2),
        "stem": (30.0, 37.0, 38.0, 43.0),
        "base": (22.0, 41.0, 46.0, 47.0), "base_r": 2.0,
        "body": (16.0, 21.0, 47.0, 39.0), "body_r": 5.0, "hood": 26.0,
        "led": (40.0, 29.0, 43.0, 32.0, 0.7),
        "lens": (12.5, 30.0), "lens_r": (11.8, 10.5, 8.5, 7.5),
        "shine": (9.6, 27.0, 2.1), "shine2": (15.4, 33.4, 1.1),
    },
}

# At 16 px every pixel is placed by hand.
PIXELS_16 = (
    "................",
    "........GGGGG...",
    "......GG.....GG.",
    ".........GGG....",
    "........G...G...",
    "..........G.....",
    "..RRRR..........",
    ".RmMMNRKKKKKKKK.",
    "RmHBBbNRhhhhhhhK",
    "RMBBbbNRWWWWWrWK",
    "RMBbbdNRWWWWWWWK",
    "RNbbddNRLLLLLLLK",
    ".RNNNNRKKKKKKKK.",
    "..RRRR....SS....",
    "..........SS....",
    "........KKKKKK..",
)

LEGEND_16 = {
    ".": None,
    "K": OUTLINE,
    "R": LENS_RIM,
    "m": METAL_LIGHT,
    "M": lerp(METAL_LIGHT, METAL_DARK, 0.35),
    "N": METAL_DARK,
    "H": SHINE,
    "B": (0x4a, 0x98, 0xef),
    "b": (0x1f, 0x5c, 0xb8),
    "d": (0x10, 0x35, 0x78),
    "h": HOOD_TOP,
    "W": (0xea, 0xee, 0xf2),
    "L": (0xbf, 0xc8, 0xd1),
    "S": STAND_DARK,
    "r": LED,
    "G": SIGNAL,
    "g": SIGNAL_SOFT,
}


def draw(size):
    if size == 16:
        return [[tuple(int(v + 0.5) for v in LEGEND_16[ch]) if LEGEND_16[ch] else None
                 for ch in line] for line in PIXELS_16]
    return render(size, camera_layers(GEOMETRY[size]))


def median_cut(counts, limit):
    """Reduces a {colour: count} map to at most `limit` colours."""
    boxes = [sorted(counts.items())]
    while len(boxes) < limit:
        best, best_range, best_axis = None, 0, 0
        for n, box in enumerate(boxes):
            if len(box) < 2:
                continue
            for axis in range(3):
                vals = [c[axis] for c, _ in box]
                rng = max(vals) - min(vals)
                if rng > best_range:
                    best, best_range, best_axis = n, rng, axis
        if best is None:
            break
        box = sorted(boxes.pop(best), key=lambda e: (e[0][best_axis], e[0]))
        total = sum(k for _, k in box)
        half, run, cut = total / 2, 0, 1
        for n, (_, k) in enumerate(box[:-1]):
            run += k
            if run >= half:
                cut = n + 1
                break
        boxes += [box[:cut], box[cut:]]
    palette = []
    for box in boxes:
        total = sum(k for _, k in box)
        palette.append(tuple(int(sum(c[a] * k for c, k in box) / total + 0.5) for a in range(3)))
    return palette


def index_image(rows):
    """Returns (palette, index rows); index 0 is black and marks transparent pixels."""
    counts = {}
    for row in rows:
        for c in row:
            if c is not None:
                counts[c] = counts.get(c, 0) + 1
    if len(counts) <= 255:
        colours = sorted(counts, key=lambda c: (-counts[c], c))
    else:
        colours = median_cut(counts, 255)
        colours = sorted(set(colours))
    palette = [(0, 0, 0)] + colours
    lookup = {}
    for c in counts:
        lookup[c] = 1 + min(range(len(colours)),
                            key=lambda n: sum((a - b) ** 2 for a, b in zip(c, colours[n])))
    return palette, [[0 if c is None else lookup[c] for c in row] for row in rows]


def png_bytes(palette, pixels):
    size = len(pixels)
    raw = bytearray()
    for row in pixels:
        raw.append(0)
        for p in row:
            raw += bytes(palette[p]) + (b"\x00" if p == 0 else b"\xff")

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))
    return (b"\x89PNG\r\n\x1a\n"
            + chunk(b"IHDR", struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(bytes(raw), 9))
            + chunk(b"IEND", b""))


def dib_bytes(palette, pixels):
    size = len(pixels)
    xor_stride = (size + 3) & ~3
    and_stride = ((size + 31) // 32) * 4
    xor = bytearray()
    mask = bytearray()
    for row in reversed(pixels):  # DIBs are stored bottom-up
        xor += bytes(row) + b"\x00" * (xor_stride - size)
        bits = bytearray(and_stride)
        for i, p in enumerate(row):
            if p == 0:
                bits[i // 8] |= 0x80 >> (i % 8)
        mask += bits
    header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 8, 0,
                         len(xor) + len(mask), 0, 0, 0, 0)
    pal = bytearray()
    for n in range(256):
        r, g, b = palette[n] if n < len(palette) else (0, 0, 0)
        pal += bytes((b, g, r, 0))
    return header + bytes(pal) + bytes(xor) + bytes(mask)


def ico_bytes(images):
    dibs = [(size, dib_bytes(*images[size])) for size in ICO_ORDER]
    out = struct.pack("<HHH", 0, 1, len(dibs))
    offset = 6 + 16 * len(dibs)
    for size, dib in dibs:
        # A colour count of 0 means 256 or more.
        out += struct.pack("<BBBBHHII", size, size, 0, 0, 1, 8, len(dib), offset)
        offset += len(dib)
    return out + b"".join(dib for _, dib in dibs)


XPM_CHARS = ".#abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789+@$%&*=-;:>,<~^/()[]{}|!_"


def xpm_text(name, palette, pixels):
    size = len(pixels)
    used = sorted({p for row in pixels for p in row})
    cpp = 1 if len(used) <= len(XPM_CHARS) else 2
    codes = {}
    for n, p in enumerate(used):
        codes[p] = XPM_CHARS[n] if cpp == 1 else XPM_CHARS[n // len(XPM_CHARS)] + XPM_CHARS[n % len(XPM_CHARS)]
    lines = ['"%d %d %d %d",' % (size, size, len(used), cpp)]
    for p in used:
        colour = "None" if p == 0 else "#%02x%02x%02x" % palette[p]
        lines.append('"%s c %s",' % (codes[p], colour))
    for row in pixels:
        lines.append('"%s",' % "".join(codes[p] for p in row))
    lines[-1] = lines[-1][:-1]
    return ("/* XPM */\nstatic const char* const %s[] = {\n" % name
            + "\n".join(lines) + "\n};\n")


def write(name, data, out_dir=OUT_DIR):
    with open(os.path.join(out_dir, name), "wb") as f:
        f.write(data)


def main():
    images = {size: index_image(draw(size)) for size in (16, 32, 48)}
    for size, (palette, pixels) in sorted(images.items()):
        write("app_icon_%d.png" % size, png_bytes(palette, pixels))
    write("app_icon.ico", ico_bytes(images))
    write("app_icon_32.xpm", xpm_text("app_icon_32_xpm", *images[32]).encode("ascii"),
          os.path.join(OUT_DIR, "..", "..", "ui"))


if __name__ == "__main__":
    main()
