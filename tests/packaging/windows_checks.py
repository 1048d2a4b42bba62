#!/usr/bin/python3
"""Reads Windows files for installer_test.sh, without Windows. Exit status 1
with the reason on stderr when a file cannot be read as such.

  version EXE   the version block: "fixed FILE PRODUCT" (a.b.c.d each), then
                "NAME=VALUE" for each string (FileVersion, ProductVersion...)
  lnk FILE      a shell link: "target PATH", "icon PATH INDEX" when set,
                "workdir PATH" when set
  reg           `reg query` output on stdin: "NAME=VALUE" per value
"""

import re
import struct
import sys


def fail(msg):
    print(msg, file=sys.stderr)
    sys.exit(1)


def version(path):
    with open(path, "rb") as f:
        data = f.read()
    # VS_FIXEDFILEINFO starts with its signature; the strings follow it.
    at = data.find(struct.pack("<I", 0xFEEF04BD))
    if at < 0:
        fail(f"{path}: no version block")
    _, _, fms, fls, pms, pls = struct.unpack_from("<6I", data, at)
    dotted = lambda ms, ls: f"{ms >> 16}.{ms & 0xFFFF}.{ls >> 16}.{ls & 0xFFFF}"
    print(f"fixed {dotted(fms, fls)} {dotted(pms, pls)}")
    block = data[at:at + 4096]
    # Each String is wLength, wValueLength, wType, the key, padding, the value.
    for key in ("CompanyName", "FileDescription", "FileVersion", "InternalName",
                "LegalCopyright", "OriginalFilename", "ProductName", "ProductVersion"):
        k = block.find(key.encode("utf-16-le") + b"\0\0")
        if k < 0 or k < 6:
            continue
        length, value_length, _ = struct.unpack_from("<3H", block, k - 6)
        start = k + len(key) * 2 + 2
        start += (-(start - (k - 6))) % 4  # values start on a 32-bit boundary
        value = block[start:start + value_length * 2].decode("utf-16-le").rstrip("\0")
        print(f"{key}={value}")


def lnk(path):
    with open(path, "rb") as f:
        data = f.read()
    if len(data) < 76 or struct.unpack_from("<I", data)[0] != 0x4C:
        fail(f"{path}: not a shell link")
    flags = struct.unpack_from("<I", data, 20)[0]
    icon_index = struct.unpack_from("<i", data, 56)[0]
    pos = 76
    if flags & 0x1:  # HasLinkTargetIDList
        pos += 2 + struct.unpack_from("<H", data, pos)[0]
    target = None
    if flags & 0x2:  # HasLinkInfo
        size, header, info_flags, _, base, _, suffix = struct.unpack_from("<7I", data, pos)
        if info_flags & 0x1:
            end = data.index(b"\0", pos + base)
            target = data[pos + base:end].decode("mbcs" if sys.platform == "win32" else "latin-1")
            end = data.index(b"\0", pos + suffix)
            target += data[pos + suffix:end].decode("latin-1")
        pos += size
    unicode = flags & 0x80
    strings = {}
    for bit, name in ((0x4, "name"), (0x8, "relative"), (0x10, "workdir"), (0x20, "args"), (0x40, "icon")):
        if flags & bit:
            count = struct.unpack_from("<H", data, pos)[0]
            pos += 2
            n = count * 2 if unicode else count
            raw = data[pos:pos + n]
            strings[name] = raw.decode("utf-16-le" if unicode else "latin-1").rstrip("\0")
            pos += n
    if target is None:
        fail(f"{path}: no local target path in the link")
    print(f"target {target}")
    if "icon" in strings:
        print(f"icon {strings['icon']} {icon_index}")
    if "workdir" in strings:
        print(f"workdir {strings['workdir']}")


def reg():
    for line in sys.stdin.read().replace("\r", "").splitlines():
        m = re.match(r"^\s{4}(\S.*?)\s{4}(REG_\w+)\s{4}(.*)$", line)
        if m:
            print(f"{m[1]}={m[3]}")


COMMANDS = {"version": version, "lnk": lnk, "reg": reg}

if __name__ == "__main__":
    if len(sys.argv) < 2 or sys.argv[1] not in COMMANDS:
        sys.exit(__doc__)
    COMMANDS[sys.argv[1]](*sys.argv[2:])
