#!/usr/bin/env bash
# The Debian package as scripts/package.sh makes it:
# - two builds of the tree in two build directories, with SOURCE_DATE_EPOCH
#   of the last commit, give the same bytes;
# - lintian finds no error; desktop-file-validate and appstreamcli validate
#   --no-net pass on the packaged files;
# - each program is stripped and has a man page of the project's version;
# - the control fields, the copyright file, the changelog and the metainfo
#   carry the facts of CMakeLists.txt, LICENSE and CHANGELOG.md; Depends
#   names the package of every library the programs need;
# - the generator refuses release notes it cannot turn into a changelog;
# - kovil-find.service passes systemd-analyze verify and rates at most 2.5
#   in systemd-analyze security, and nothing enables it.
# Needs no root (scripts/package.sh installs what is missing with sudo).
#   KOVIL_DEB_OUT  if set, the package is also copied into that folder
set -euo pipefail
HERE=$(cd "$(dirname "$0")" && pwd)
ROOT=$(cd "$HERE/../.." && pwd)
source "$ROOT/tests/lab/lab.sh"
lab_init
PY=/usr/bin/python3
checks() { "$PY" "$HERE/deb_checks.py" "$@"; }
note() { echo "NOTE: $*"; }
"$ROOT/scripts/install-deps.sh" --packages lintian desktop-file-utils appstream dpkg-dev \
  file man-db python3 systemd

VERSION=$(sed -nE 's/^project\(KovilDiscovery VERSION ([0-9]+\.[0-9]+\.[0-9]+).*/\1/p' "$ROOT/CMakeLists.txt")
lab_must "CMakeLists.txt sets the project's version, MAJOR.MINOR.PATCH ($VERSION)" test -n "$VERSION"
SOURCE_DATE_EPOCH=$(git -C "$ROOT" log -1 --format=%ct)
export SOURCE_DATE_EPOCH

# One build into $LAB_DIR/NAME, its package into $LAB_DIR/out-NAME.
build() {
  local start=$SECONDS
  KOVIL_PACKAGE_BUILD_DIR=$LAB_DIR/$1 KOVIL_PACKAGE_DIR=$LAB_DIR/out-$1 \
    "$ROOT/scripts/package.sh" deb >"$LAB_DIR/$1.log" 2>&1 || { tail -n 20 "$LAB_DIR/$1.log"; return 1; }
  note "package build $1 took $((SECONDS - start)) s"
}
lab_must "scripts/package.sh deb builds the package" build a
DEB=$(find "$LAB_DIR/out-a" -name '*.deb')
ARCH=$(dpkg --print-architecture)
lab_must "it is named kovil-discovery_${VERSION}_$ARCH.deb ($(stat -c %s "$DEB") bytes)" \
  test "$(basename "$DEB")" = "kovil-discovery_${VERSION}_$ARCH.deb"
lab_check "a second build in another build tree gives the same bytes" \
  eval 'build b && cmp "$DEB" "$LAB_DIR/out-b/$(basename "$DEB")"'
MTIMES=$(dpkg-deb --fsys-tarfile "$DEB" | "$PY" -c '
import sys, tarfile
print(" ".join(sorted({str(m.mtime) for m in tarfile.open(fileobj=sys.stdin.buffer, mode="r|")})))')
lab_check "every file's time in the package is SOURCE_DATE_EPOCH, $SOURCE_DATE_EPOCH (got: $MTIMES)" \
  test "$MTIMES" = "$SOURCE_DATE_EPOCH"
[[ -n ${KOVIL_DEB_OUT:-} ]] && mkdir -p "$KOVIL_DEB_OUT" && cp "$DEB" "$KOVIL_DEB_OUT/"

X=$LAB_DIR/unpacked
dpkg-deb -x "$DEB" "$X"
dpkg-deb -e "$DEB" "$X/DEBIAN"
field() { checks field "$X/DEBIAN/control" "$1"; }
lab_check "Package: kovil-discovery, Version: $VERSION" \
  eval '[[ $(field Package) == kovil-discovery && $(field Version) == "$VERSION" ]]'
DESCRIPTION=$(field Description)
lab_check "the description has a synopsis and an extended part ($(($(wc -l <<<"$DESCRIPTION") - 1)) lines)" \
  eval '(($(wc -l <<<"$DESCRIPTION") >= 3))'

# Programs: whatever the package puts in /usr/bin.
mapfile -t PROGRAMS < <(find "$X/usr/bin" -type f -printf '%f\n' | sort)
lab_must "the package holds the two programs, kovil-discovery and kovil-find (got: ${PROGRAMS[*]})" \
  test "${PROGRAMS[*]}" = "kovil-discovery kovil-find"
stripped() { ! readelf -S "$1" | grep -qE '\.(symtab|debug_info) '; }
man_warnings() { LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l -Tutf8 -Z "$1" 2>&1 >/dev/null; }
for p in "${PROGRAMS[@]}"; do
  page=$X/usr/share/man/man1/$p.1.gz
  lab_check "$p is stripped (no symbol table, no debug information)" stripped "$X/usr/bin/$p"
  lab_check "$p has a man page, usr/share/man/man1/$p.1.gz" test -f "$page"
  [[ -f $page ]] || continue
  lab_check "man renders $p.1 without a warning" eval '[[ -z $(man_warnings "$page") ]]'
  lab_check "$p.1 names version $VERSION in its title line" \
    eval 'zcat "$page" | grep -E "^\.TH " | grep -qF "$VERSION"'
  for section in NAME SYNOPSIS DESCRIPTION OPTIONS NETWORK FILES "EXIT STATUS" EXAMPLES; do
    zcat "$page" | grep -qE "^\.SH \"?$section\"?$" || lab_fail "$p.1 has no $section section"
  done
done
lab_check "kovil-find --version prints \"kovil-find $VERSION\"" \
  eval '[[ $("$X/usr/bin/kovil-find" --version) == "kovil-find $VERSION" ]]'

# The service: installed, not enabled, sound to systemd and hardened. verify
# resolves the units it names and its program inside a root that holds the
# package's files and the machine's own targets and slices.
UNIT=usr/lib/systemd/system/kovil-find.service
lab_must "the package holds $UNIT and usr/lib/sysusers.d/kovil-discovery.conf" \
  test -f "$X/$UNIT" -a -f "$X/usr/lib/sysusers.d/kovil-discovery.conf"
lab_check "it runs kovil-find -w -f prometheus into /var/lib/kovil-discovery as user kovil-discovery" \
  eval 'grep -qx "ExecStart=/usr/bin/kovil-find --watch --format prometheus --output /var/lib/kovil-discovery/cameras.json" "$X/$UNIT" &&
        grep -qx "User=kovil-discovery" "$X/$UNIT" && grep -qx "StateDirectoryMode=0755" "$X/$UNIT" &&
        grep -q "^u kovil-discovery " "$X/usr/lib/sysusers.d/kovil-discovery.conf"'
lab_check "the package enables no service (nothing under etc/systemd)" test ! -e "$X/etc/systemd"
USERS_ROOT=$LAB_DIR/users-root
mkdir -p "$USERS_ROOT/etc" "$USERS_ROOT/usr/lib"
cp -r "$X/usr/lib/sysusers.d" "$USERS_ROOT/usr/lib/"
systemd-sysusers --root="$USERS_ROOT" kovil-discovery.conf 2>/dev/null || true
lab_check "systemd-sysusers makes kovil-discovery a system user without a login ($(cat "$USERS_ROOT/etc/passwd" 2>/dev/null))" \
  eval 'IFS=: read -r name _ uid _ _ home shell <"$USERS_ROOT/etc/passwd" &&
        [[ $name == kovil-discovery && $uid -lt 1000 && $home == /var/lib/kovil-discovery && $shell == */nologin ]]'
UNIT_ROOT=$LAB_DIR/unit-root
mkdir -p "$UNIT_ROOT/usr/lib/systemd/system" "$UNIT_ROOT/usr/bin"
cp /lib/systemd/system/*.target /lib/systemd/system/*.slice "$UNIT_ROOT/usr/lib/systemd/system/"
cp "$X/$UNIT" "$UNIT_ROOT/$UNIT"
cp "$X/usr/bin/kovil-find" "$UNIT_ROOT/usr/bin/"
OUT=$(cd "$LAB_DIR" && systemd-analyze verify --man=no --root="$UNIT_ROOT" "/$UNIT" 2>&1) && ok=1 || ok=
lab_check "systemd-analyze verify passes on kovil-find.service${OUT:+ ($OUT)}" test -n "$ok"
EXPOSURE=$(cd "$LAB_DIR" && systemd-analyze security --offline=true --root="$UNIT_ROOT" "/$UNIT" 2>&1 |
  sed -nE 's/.*Overall exposure level for kovil-find.service: ([0-9.]+).*/\1/p')
lab_check "systemd-analyze security --offline=true rates it at most 2.5 (${EXPOSURE:-no figure})" \
  awk -v e="$EXPOSURE" 'BEGIN { exit !(e != "" && e + 0 <= 2.5) }'

# Depends: the package of every library a program needs.
package_of() {
  local path candidate
  path=$(ldconfig -p | awk -v lib="$1" '$1 == lib && /x86-64/ { print $NF; exit }')
  [[ -n $path ]] || return 1
  for candidate in "$path" "/usr$path" "$(realpath "$path")"; do
    dpkg -S "$candidate" 2>/dev/null | sed -n '1s/:.*//p' | grep . && return 0
  done
  return 1
}
DEPENDS=$(field Depends)
note "Depends: $DEPENDS"
for p in "${PROGRAMS[@]}"; do
  for lib in $(readelf -d "$X/usr/bin/$p" | sed -nE 's/.*\(NEEDED\).*\[(.*)\]/\1/p'); do
    pkg=$(package_of "$lib") || pkg=
    # With a least version where the library's package gives one (its
    # shlibs), bare where it gives none (libjavascriptcoregtk-4.0-18).
    lab_check "Depends names $pkg, which has $lib that $p needs" \
      eval '[[ -n $pkg && ( ", $DEPENDS," == *", $pkg ("* || ", $DEPENDS," == *", $pkg,"* ) ]]'
  done
done

LINT=$LAB_DIR/lintian.txt
lintian --fail-on error -I --pedantic "$DEB" >"$LINT" 2>&1 && ok=1 || ok=
grep -E '^[EWIPX]: ' "$LINT" | sed 's/^/NOTE: lintian: /' || true
lab_check "lintian finds no error ($(grep -c '^W: ' "$LINT") warnings, $(grep -cE '^[IP]: ' "$LINT") info and pedantic)" \
  eval '[[ -n $ok ]] && ! grep -q "^E: " "$LINT"'

DESKTOP=$(find "$X/usr/share/applications" -name '*.desktop')
DESKTOP_ID=$(basename "$DESKTOP")
APP_ID=${DESKTOP_ID%.desktop}
OUT=$(desktop-file-validate "$DESKTOP" 2>&1) && ok=1 || ok=
[[ -n $OUT ]] && sed 's/^/NOTE: desktop-file-validate: /' <<<"$OUT"
lab_check "desktop-file-validate passes on $DESKTOP_ID" test -n "$ok"
entry() { sed -n "s/^$1=//p" "$DESKTOP"; }
lab_check "its Exec, $(entry Exec), is a program of the package" test -x "$X/usr/bin/$(entry Exec | cut -d' ' -f1)"
for size in 16 32 48; do
  icon=$X/usr/share/icons/hicolor/${size}x$size/apps/$(entry Icon).png
  lab_check "its Icon has a $size x $size hicolor PNG" \
    eval 'file "$icon" | grep -q "PNG image data, $size x $size,"'
done

METAINFO=$X/usr/share/metainfo/$APP_ID.metainfo.xml
OUT=$(appstreamcli validate --no-net "$METAINFO" 2>&1) && ok=1 || ok=
sed 's/^/NOTE: appstreamcli: /' <<<"$OUT" | grep -v '^NOTE: appstreamcli: $' || true
lab_check "appstreamcli validate --no-net passes on usr/share/metainfo/$APP_ID.metainfo.xml" test -n "$ok"
OUT=$(checks metainfo "$METAINFO" "$DESKTOP_ID" "$VERSION" "${PROGRAMS[@]}" 2>&1) && ok=1 || ok=
lab_check "the metainfo launches the desktop entry, names release $VERSION first and provides the programs ($OUT)" test -n "$ok"

DOC=$X/usr/share/doc/kovil-discovery
OUT=$(checks copyright "$DOC/copyright" "$ROOT/LICENSE" 2>&1) && ok=1 || ok=
lab_check "the copyright file is machine-readable with LICENSE's holder and text ($OUT)" test -n "$ok"
OUT=$(checks changelog "$DOC/changelog.gz" "$ROOT/CHANGELOG.md" "$VERSION" 2>&1) && ok=1 || ok=
lab_check "changelog.gz holds release $VERSION of CHANGELOG.md ($OUT)" test -n "$ok"
zcat "$DOC/changelog.gz" >"$LAB_DIR/changelog"
lab_check "dpkg-parsechangelog reads it: Source kovil-discovery, Version $VERSION" \
  eval '[[ $(dpkg-parsechangelog -l "$LAB_DIR/changelog" -S Source) == kovil-discovery &&
           $(dpkg-parsechangelog -l "$LAB_DIR/changelog" -S Version) == "$VERSION" ]]'

# Release notes the generator must refuse, and one with two releases.
TOOL=$ROOT/packaging/package_files.py
HEAD=$'# Changelog\n\n## [Unreleased]\n\n- Not yet\n\n'
notes_refused() {
  printf '%s' "$2" >"$LAB_DIR/notes.md"
  local err
  err=$("$PY" "$TOOL" changelog "$LAB_DIR/notes.md" "$1" kovil-discovery "A <a@b.example>" \
    "$LAB_DIR/refused.gz" 2>&1) && return 1
  [[ $err == *"$3"* ]] || { echo "said: $err" >&2; return 1; }
}
while IFS='|' read -r version text error why; do
  lab_check "release notes refused: $why" notes_refused "$version" "$(printf "$text")" "$error"
done <<'EOF'
0.2.0|## [0.1.0] - 2026-12-21\n\n### Added\n\n- One\n|the newest release is 0.1.0|the newest release is not the project's version
0.1.0|## [0.1.0]\n\n### Added\n\n- One\n|needs its date|a release without a date
0.1.0|## [0.1.0] - 2026-12-21\n\n- One\n|an item before its kind|an item outside a kind
0.1.0|## [0.1.0] - 2026-12-21\n\n### Added\n|lists no change|a release with no item
0.1.0|## [0.1.0] - 2026-13-21\n\n### Added\n\n- One\n|2026-13-21 is not a date|a date that is no date
0.1.0|## [0.1.0] - 2026-12-21\n\n### Added\n\nOne\n|not a heading, an item|a line that is none of the three
EOF
printf '%s' "$HEAD## [0.2.0] - 2027-01-05

### Fixed

- A \`fixed\` thing, with a [link](https://example.org/x)
  over two lines.

## [0.1.0] - 2026-12-21

### Added

- One
" >"$LAB_DIR/notes.md"
"$PY" "$TOOL" changelog "$LAB_DIR/notes.md" 0.2.0 kovil-discovery "A <a@b.example>" "$LAB_DIR/two.gz"
zcat "$LAB_DIR/two.gz" >"$LAB_DIR/two"
lab_check "two releases become two entries, newest first, without the unreleased one" \
  eval '[[ $(dpkg-parsechangelog -l "$LAB_DIR/two" --format rfc822 --all | sed -n "s/^Version: //p" | paste -sd" ") == "0.2.0 0.1.0" ]] &&
        ! grep -q "Not yet" "$LAB_DIR/two"'
lab_check "markup goes, continuation lines join: \"A fixed thing, with a link over two lines.\"" \
  eval 'dpkg-parsechangelog -l "$LAB_DIR/two" -S Changes | tr -s " \n" "  " | grep -qF "A fixed thing, with a link over two lines."'
lab_check "the entry's date is the release's day, Tue, 05 Jan 2027" \
  eval '[[ $(dpkg-parsechangelog -l "$LAB_DIR/two" -S Date) == "Tue, 05 Jan 2027 00:00:00 +0000" ]]'
printf 'Apache License\nVersion 2.0\n' >"$LAB_DIR/LICENSE"
lab_check "a LICENSE that is not MIT's makes no copyright file" \
  eval '! "$PY" "$TOOL" copyright "$LAB_DIR/LICENSE" X "$LAB_DIR/copyright" 2>/dev/null'
exit 0
