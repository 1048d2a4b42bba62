#!/usr/bin/python3
"""Reads the files of an unpacked Debian package for deb_test.sh and
compares them with the sources of their facts. Exit status 1 with the
reason on stderr when a check does not hold; a line of detail on stdout
when it does.

  copyright FILE LICENSE      FILE is machine-readable, MIT, with LICENSE's
                              holder and text
  changelog FILE.gz NOTES V   the Debian changelog's newest entry is V and
                              holds every item of that release in NOTES
  metainfo FILE DESKTOP V PROGRAM...
                              the launchable is DESKTOP, the newest release
                              V, the binaries it provides the PROGRAMs
  field CONTROL NAME          prints the control field NAME (joined lines)
"""

import gzip
import re
import sys
import xml.etree.ElementTree as ET


def fail(msg):
    print(msg, file=sys.stderr)
    sys.exit(1)


def words(text):
    text = re.sub(r"\[([^\]]*)\]\([^)]*\)", r"\1", text)
    return " ".join(text.replace("`", "").replace("**", "").split())


def paragraphs(text):
    return [p for p in re.split(r"\n\s*\n", text.strip()) if p.strip()]


def fields(paragraph):
    """Deb822 fields of one paragraph: {name: [first line, more lines...]}."""
    out, name = {}, None
    for line in paragraph.splitlines():
        if line[:1] in (" ", "\t") and name:
            out[name].append(line[1:])
        elif ":" in line:
            name, value = line.split(":", 1)
            out[name] = [value.strip()]
        else:
            fail(f"not a deb822 line: {line!r}")
    return out


def copyright_check(path, license_path):
    with open(path, encoding="utf-8") as f:
        parts = [fields(p) for p in paragraphs(f.read())]
    head = parts[0]
    if head.get("Format", [""])[0] != "https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/":
        fail(f"no machine-readable Format line: {head.get('Format')}")
    files = [p for p in parts if "Files" in p]
    texts = [p for p in parts if "License" in p and "Files" not in p]
    if len(files) != 1 or files[0]["Files"] != ["*"] or files[0]["License"] != ["MIT"]:
        fail(f"want one 'Files: *' paragraph under License: MIT, got {files}")
    if len(texts) != 1 or texts[0]["License"][0] != "MIT":
        fail("want one stand-alone License: MIT paragraph with the text")
    with open(license_path, encoding="utf-8") as f:
        license_lines = f.read().strip().splitlines()
    holder = next(line[len("Copyright (c) "):] for line in license_lines if line.startswith("Copyright (c) "))
    if files[0]["Copyright"] != [holder]:
        fail(f"Copyright: {files[0]['Copyright']}, LICENSE names {holder!r}")
    want = words(" ".join(license_lines[license_lines.index("Copyright (c) " + holder) + 1:]))
    got = words(" ".join("" if line == "." else line for line in texts[0]["License"][1:]))
    if got != want:
        fail("the licence text differs from LICENSE")
    print(f"MIT, {holder}, {len(texts[0]['License']) - 1} lines of licence text")


def release_items(notes, version):
    items, inside = [], False
    with open(notes, encoding="utf-8") as f:
        for line in f:
            if line.startswith("## "):
                inside = line.startswith(f"## [{version}]")
            elif inside and line.startswith("- "):
                items.append(line[2:].strip())
            elif inside and line.startswith("  ") and line.strip() and items:
                items[-1] += " " + line.strip()
    return [words(i) for i in items]


def changelog_check(path, notes, version):
    with gzip.open(path, "rt", encoding="utf-8") as f:
        text = f.read()
    m = re.match(r"^(\S+) \(([^)]+)\) [^;]+; urgency=\w+\n", text)
    if not m or m[2] != version:
        fail(f"the newest entry is not version {version}: {text.splitlines()[0]!r}")
    entry = text.split("\n -- ", 1)[0]
    flat = words(re.sub(r"^\s*[*-] ", " ", entry, flags=re.M))
    items = release_items(notes, version)
    missing = [i for i in items if i not in flat]
    if not items or missing:
        fail(f"{len(missing)} of {len(items)} items of {version} in {notes} are not in the entry: {missing[:2]}")
    print(f"{m[1]} {m[2]}, all {len(items)} items of the release notes")


def metainfo_check(path, desktop, version, *programs):
    root = ET.parse(path).getroot()
    launch = root.findall("launchable")
    if [(l.get("type"), l.text) for l in launch] != [("desktop-id", desktop)]:
        fail(f"launchable {[(l.get('type'), l.text) for l in launch]}, want desktop-id {desktop}")
    releases = [r.get("version") for r in root.iter("release")]
    if not releases or releases[0] != version:
        fail(f"releases {releases}, want {version} first")
    binaries = sorted(b.text for b in root.iter("binary"))
    if binaries != sorted(programs):
        fail(f"provides the binaries {binaries}, the package holds {sorted(programs)}")
    for tag in ("summary", "description", "content_rating", "project_license", "metadata_license"):
        if root.find(tag) is None:
            fail(f"no <{tag}>")
    print(f"id {root.findtext('id')}, launches {desktop}, releases {' '.join(releases)}, "
          f"licence {root.findtext('project_license')}, binaries {' '.join(binaries)}")


def field(control, name):
    with open(control, encoding="utf-8") as f:
        got = fields(paragraphs(f.read())[0]).get(name)
    if got is None:
        fail(f"no {name} field")
    print("\n".join(got))


COMMANDS = {"copyright": copyright_check, "changelog": changelog_check,
            "metainfo": metainfo_check, "field": field}

if __name__ == "__main__":
    if len(sys.argv) < 2 or sys.argv[1] not in COMMANDS:
        sys.exit(__doc__)
    COMMANDS[sys.argv[1]](*sys.argv[2:])
