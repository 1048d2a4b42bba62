#!/usr/bin/env python3
"""Makes the package's generated files from the sources of their facts, so
that each fact is written once:

  changelog CHANGELOG.md VERSION PACKAGE MAINTAINER OUT
      the Debian changelog, gzipped, from CHANGELOG.md (Keep a Changelog);
      fails unless the newest release there is VERSION
  copyright LICENSE NAME OUT
      the machine-readable Debian copyright file, from LICENSE (MIT)
  metainfo TEMPLATE CHANGELOG.md DESCRIPTION OUT
      the AppStream metainfo: @DESCRIPTION@ and @RELEASES@ in TEMPLATE
      become the paragraphs of DESCRIPTION and the releases of CHANGELOG.md
  gzip IN OUT
      IN compressed as Debian wants it: best compression, no name or time

Every output depends on its inputs alone (no clock, no path), so two builds
of one tree give the same bytes.
"""

import datetime
import gzip
import re
import sys
import textwrap
from xml.sax.saxutils import escape

RELEASE = re.compile(r"^## \[(?P<version>[^\]]+)\](?: - (?P<date>\d{4}-\d{2}-\d{2}))?\s*$")
KIND = re.compile(r"^### (?P<kind>\S.*?)\s*$")


class Failure(Exception):
    pass


def plain(text):
    """Markdown inline markup as plain text: links, code and emphasis."""
    text = re.sub(r"\[([^\]]*)\]\([^)]*\)", r"\1", text)
    text = re.sub(r"`([^`]*)`", r"\1", text)
    return re.sub(r"(\*\*|__|\*)(\S.*?)\1", r"\2", text)


def read_releases(path):
    """[(version, date, [(kind, [item, ...]), ...]), ...], newest first,
    without the Unreleased section."""
    releases, release, items = [], None, None
    with open(path, encoding="utf-8") as f:
        lines = f.read().splitlines()
    for number, line in enumerate(lines, 1):
        where = f"{path}:{number}"
        m = RELEASE.match(line)
        if m:
            if m["version"].lower() == "unreleased":
                release = None
                continue
            if not m["date"]:
                raise Failure(f"{where}: a release needs its date: ## [{m['version']}] - YYYY-MM-DD")
            try:
                datetime.date.fromisoformat(m["date"])
            except ValueError:
                raise Failure(f"{where}: {m['date']} is not a date")
            release = (m["version"], m["date"], [])
            releases.append(release)
            items = None
        elif release is None or line.startswith("# "):
            continue
        elif m := KIND.match(line):
            items = []
            release[2].append((m["kind"], items))
        elif line.startswith("- "):
            if items is None:
                raise Failure(f"{where}: an item before its kind (### Added, ### Fixed, ...)")
            items.append(line[2:].strip())
        elif line.startswith("  ") and line.strip() and items:
            items[-1] += " " + line.strip()
        elif line.strip():
            raise Failure(f"{where}: not a heading, an item or its continuation: {line!r}")
    for version, _, kinds in releases:
        if not any(items for _, items in kinds):
            raise Failure(f"{path}: release {version} lists no change")
    return releases


def write_gzip(data, out):
    with open(out, "wb") as raw:
        with gzip.GzipFile(filename="", mode="wb", fileobj=raw, compresslevel=9, mtime=0) as f:
            f.write(data)


def changelog(notes, version, package, maintainer, out):
    releases = read_releases(notes)
    if not releases or releases[0][0] != version:
        newest = releases[0][0] if releases else "none"
        raise Failure(f"{notes}: the newest release is {newest}, the project's version is {version}")
    entries = []
    for number, date, kinds in releases:
        lines = [f"{package} ({number}) unstable; urgency=medium", ""]
        for kind, items in kinds:
            lines.append(f"  * {kind}:")
            for item in items:
                lines += textwrap.wrap(plain(item), 78, initial_indent="    - ",
                                       subsequent_indent="      ", break_long_words=False)
        # Debian dates carry a time of day; the notes give the day alone.
        day = datetime.datetime.fromisoformat(date).replace(tzinfo=datetime.timezone.utc)
        stamp = day.strftime("%a, %d %b %Y %H:%M:%S %z")
        lines += ["", f" -- {maintainer}  {stamp}"]
        entries.append("\n".join(lines) + "\n")
    write_gzip("\n".join(entries).encode("utf-8"), out)


def copyright_file(license_path, name, out):
    with open(license_path, encoding="utf-8") as f:
        text = f.read().strip().splitlines()
    holders = [m[1] for line in text if (m := re.match(r"^Copyright \(c\) (.+)$", line))]
    if text[0].strip() != "MIT License" or len(holders) != 1:
        raise Failure(f"{license_path}: want 'MIT License' and one 'Copyright (c) YEAR HOLDER' line")
    body = text[text.index(f"Copyright (c) {holders[0]}") + 1:]
    while body and not body[0].strip():
        body.pop(0)
    license_lines = [" " + line if line.strip() else " ." for line in body]
    with open(out, "w", encoding="utf-8") as f:
        f.write("Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n"
                f"Upstream-Name: {name}\n\n"
                f"Files: *\nCopyright: {holders[0]}\nLicense: MIT\n\n"
                "License: MIT\n" + "\n".join(license_lines) + "\n")


def metainfo(template, notes, description, out):
    with open(description, encoding="utf-8") as f:
        paragraphs = [" ".join(p.split()) for p in f.read().split("\n\n") if p.strip()]
    desc = "\n".join(f"    <p>{escape(p)}</p>" for p in paragraphs)
    releases = []
    for version, date, kinds in read_releases(notes):
        releases.append(f'    <release version="{escape(version)}" date="{date}">')
        releases.append("      <description>")
        for kind, items in kinds:
            releases.append(f"        <p>{escape(kind)}:</p>")
            releases.append("        <ul>")
            releases += [f"          <li>{escape(plain(item))}</li>" for item in items]
            releases.append("        </ul>")
        releases += ["      </description>", "    </release>"]
    with open(template, encoding="utf-8") as f:
        text = f.read()
    for key in ("@DESCRIPTION@", "@RELEASES@"):
        if text.count(key) != 1:
            raise Failure(f"{template}: want {key} once")
    text = text.replace("@DESCRIPTION@", desc).replace("@RELEASES@", "\n".join(releases))
    with open(out, "w", encoding="utf-8") as f:
        f.write(text)


def gzip_file(source, out):
    with open(source, "rb") as f:
        write_gzip(f.read(), out)


COMMANDS = {"changelog": (changelog, 5), "copyright": (copyright_file, 3),
            "metainfo": (metainfo, 4), "gzip": (gzip_file, 2)}

if __name__ == "__main__":
    command = COMMANDS.get(sys.argv[1] if len(sys.argv) > 1 else "")
    if not command or len(sys.argv) != 2 + command[1]:
        sys.exit(__doc__)
    try:
        command[0](*sys.argv[2:])
    except (Failure, OSError, ValueError) as e:
        sys.exit(f"package_files.py {sys.argv[1]}: {e}")
