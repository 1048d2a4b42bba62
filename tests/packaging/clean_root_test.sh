#!/usr/bin/env bash
# The Debian package on a clean Debian 12:
#   tests/packaging/clean_root_test.sh [PACKAGE.deb]     (default: builds one)
# A minimal root made by mmdebstrap from the machine's own apt sources and
# configuration; the package installed into it by apt alone, which resolves
# what the package declares (and, unless KOVIL_CLEAN_ROOT_RECOMMENDS=1, no
# recommended package: what Depends names must be enough). Inside it: each
# program finds its libraries, kovil-find lists a simulated camera, the
# window shows a simulated camera's tile under Xvfb and loads its page; then
# purge, install again and purge again: nothing of the package is left, and
# the second cycle ends where the first did.
# Needs root (chroot, network namespaces). Caches, in
# ${KOVIL_CACHE:-~/.cache/kovil-discovery}/clean-root: the root's tar
# (made again when older than 7 days) and the downloaded packages.
#   KOVIL_ARTIFACTS  folder for the screenshots (default build/artifacts)
set -euo pipefail
HERE=$(cd "$(dirname "$0")" && pwd)
ROOT=$(cd "$HERE/../.." && pwd)
source "$ROOT/tests/lab/lab.sh"
export KOVIL_ARTIFACTS=${KOVIL_ARTIFACTS:-$ROOT/build/artifacts}
lab_begin
note() { echo "NOTE: $*"; }
"$ROOT/scripts/install-deps.sh" --packages mmdebstrap xvfb xauth xdotool x11-utils x11-apps \
  imagemagick python3 python3-xlib iproute2 util-linux desktop-file-utils dpkg-dev
TOTAL_START=$SECONDS

DEB=${1:-}
if [[ -z $DEB ]]; then
  lab_must "scripts/package.sh deb builds the package" eval \
    'KOVIL_PACKAGE_BUILD_DIR=$LAB_DIR/build KOVIL_PACKAGE_DIR=$LAB_DIR/out "$ROOT/scripts/package.sh" deb >"$LAB_DIR/package.log" 2>&1'
  DEB=$(find "$LAB_DIR/out" -name '*.deb')
fi
DEB=$(realpath "$DEB")
PACKAGE=$(dpkg-deb -f "$DEB" Package)
VERSION=$(dpkg-deb -f "$DEB" Version)
mapfile -t PROGRAMS < <(dpkg-deb -c "$DEB" | awk '$6 ~ /^\.\/usr\/bin\/./ { sub("^./usr/bin/", "", $6); print $6 }' | sort)
note "$(basename "$DEB"): $(stat -c %s "$DEB") bytes"
lab_must "the package holds the two programs, kovil-discovery and kovil-find (got: ${PROGRAMS[*]})" \
  test "${PROGRAMS[*]}" = "kovil-discovery kovil-find"

CACHE=${KOVIL_CACHE:-$HOME/.cache/kovil-discovery}/clean-root
mkdir -p "$CACHE/archives/partial"
exec {CACHE_LOCK}>"$CACHE/lock"
lab_must "the cache $CACHE is ours (one run at a time)" flock -w 1800 "$CACHE_LOCK"

# The machine's Debian 12 sources; third-party lists with other suites stay out.
SOURCES=()
for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list /etc/apt/sources.list.d/*.sources; do
  [[ -s $f ]] && grep -qE '^[^#]*\bbookworm\b' "$f" && SOURCES+=("$f")
done
TAR=$CACHE/bookworm.tar
if [[ ! -s $TAR || -n $(find "$TAR" -mtime +7) ]]; then
  start=$SECONDS
  aptopts=()
  for f in /etc/apt/apt.conf.d/*; do aptopts+=("--aptopt=$f"); done
  mmdebstrap --quiet --variant=apt --format=tar "${aptopts[@]}" bookworm "$TAR.new" "${SOURCES[@]}" \
    >"$LAB_DIR/mmdebstrap.log" 2>&1 && mv -f "$TAR.new" "$TAR" || { tail -n 20 "$LAB_DIR/mmdebstrap.log"; rm -f "$TAR.new"; }
  lab_must "mmdebstrap makes a minimal Debian 12 root from ${SOURCES[*]} ($((SECONDS - start)) s)" test -s "$TAR"
else
  note "root from the cache: $TAR ($(stat -c %s "$TAR") bytes)"
fi

R=$LAB_DIR/root
mkdir "$R"
tar -xf "$TAR" -C "$R"
# A link there would point into the machine's own /run.
rm -f "$R/etc/resolv.conf"
cp -L /etc/resolv.conf "$R/etc/resolv.conf"
mkdir -p "$R/tmp/.X11-unix" "$R/tmp/home" "$R/tmp/runtime"
chmod 700 "$R/tmp/runtime"
# Commands run in the root in a mount namespace of their own, so its mounts
# go with them and the machine's never change; with a clean environment.
IN_ROOT=(unshare --mount --propagation private -- /bin/bash -c '
  r=$1 archives=$2 display=$3
  shift 3
  mount -t proc proc "$r/proc" && mount --rbind /dev "$r/dev" && mount --rbind /sys "$r/sys" &&
    mount --bind "$archives" "$r/var/cache/apt/archives" || exit 125
  if [[ -n $display ]]; then mount --bind /tmp/.X11-unix "$r/tmp/.X11-unix" || exit 125; fi
  exec chroot "$r" /usr/bin/env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/tmp/home \
    LANG=C.UTF-8 DEBIAN_FRONTEND=noninteractive XDG_RUNTIME_DIR=/tmp/runtime \
    ${display:+DISPLAY=$display} "$@"' _ "$R" "$CACHE/archives")
in_root() { "${IN_ROOT[@]}" "" "$@"; }

# Every path of the root but the volatile ones and apt's and dpkg's books.
snapshot() {
  (cd "$R" && find . -xdev \( -path ./proc -o -path ./dev -o -path ./sys -o -path ./tmp -o -path ./run \
    -o -path ./var/cache/apt -o -path ./var/lib/apt -o -path ./var/log -o -path ./var/lib/dpkg \
    -o -path ./var/cache/debconf \) -prune -o -print | LC_ALL=C sort) >"$1"
}
# Files anywhere in the root, outside those books, that name the package.
# The account files are left out: Debian keeps a package's system user
# after a purge, as its id may still own files.
mentions() {
  (cd "$R" && find . -xdev \( -path ./proc -o -path ./dev -o -path ./sys -o -path ./tmp -o -path ./run \
    -o -path ./var/cache/apt -o -path ./var/lib/apt -o -path ./var/log -o -path ./var/lib/dpkg \
    -o -path ./etc/passwd -o -path ./etc/group -o -path ./etc/shadow -o -path ./etc/gshadow \) -prune \
    -o \( -type f -o -type l \) -print0 | xargs -0 grep -lF -e "$PACKAGE" -e "$APP_ID" "${PROGRAMS[@]/#/-e}" \
    2>/dev/null) || true
}
DEB_PATHS=$LAB_DIR/deb-paths
dpkg-deb -c "$DEB" | awk '{ print $6 }' | sed 's#/$##' | grep -v '^\.$' | LC_ALL=C sort >"$DEB_PATHS"
APP_ID=$(sed -n 's#^\./usr/share/applications/\(.*\)\.desktop$#\1#p' "$DEB_PATHS")
lab_must "the package has one desktop entry ($APP_ID.desktop)" test "$(wc -w <<<"$APP_ID")" = 1

recommends=--no-install-recommends
[[ ${KOVIL_CLEAN_ROOT_RECOMMENDS:-} == 1 ]] && recommends=--install-recommends
install_package() {
  cp "$DEB" "$R/tmp/"
  in_root apt-get install -y -q "$recommends" "/tmp/$(basename "$DEB")" >"$LAB_DIR/install-$1.log" 2>&1
  local rc=$?
  rm -f "$R/tmp/$(basename "$DEB")"
  ((rc == 0)) || tail -n 20 "$LAB_DIR/install-$1.log"
  return "$rc"
}
start=$SECONDS
lab_must "apt-get update in the root" eval 'in_root apt-get update -q >"$LAB_DIR/update.log" 2>&1'
lab_must "apt-get install $recommends ./$(basename "$DEB") installs it and what it needs" install_package 1
INSTALL_TIME=$((SECONDS - start))
summary=$(grep -E 'newly installed' "$LAB_DIR/install-1.log")
note "install: $summary; $(grep -E '^Need to get' "$LAB_DIR/install-1.log"); $INSTALL_TIME s with apt-get update"

installed() { [[ $(in_root dpkg-query -W -f='${Status} ${Version}' "$PACKAGE" 2>/dev/null) == "install ok installed $VERSION" ]]; }
lab_check "dpkg has $PACKAGE $VERSION installed" installed
for p in "${PROGRAMS[@]}"; do
  lab_check "$p finds every library it needs in the root (ldd: no \"not found\")" \
    eval 'out=$(in_root ldd "/usr/bin/$p") && ! grep -q "not found" <<<"$out"'
done

# The menu entry: valid, its program on the PATH, its icon in the theme.
entry_works() {
  local desktop=$R/usr/share/applications/$APP_ID.desktop exec icon
  desktop-file-validate "$desktop" >/dev/null || return 1
  exec=$(sed -n 's/^Exec=\([^ ]*\).*/\1/p' "$desktop")
  icon=$(sed -n 's/^Icon=//p' "$desktop")
  [[ $(in_root sh -c "command -v $exec") == "/usr/bin/$exec" ]] || { echo "Exec $exec is not on the PATH" >&2; return 1; }
  compgen -G "$R/usr/share/icons/hicolor/*/apps/$icon.png" >/dev/null || { echo "no icon $icon" >&2; return 1; }
  # Where the theme has a cache, it must know the icon or menus show none.
  if [[ -f $R/usr/share/icons/hicolor/icon-theme.cache ]]; then
    grep -qaF "$icon" "$R/usr/share/icons/hicolor/icon-theme.cache" || { echo "icon-theme.cache lacks $icon" >&2; return 1; }
  fi
}
lab_check "the desktop entry is valid, its Exec is on the PATH, its icon is in the hicolor theme" entry_works

lab_ns_loopback app
CAMS_LOG=$LAB_DIR/cams.jsonl
lab_ns_bg app "$LAB_DIR/cams.out" "$ROOT/tools/kovil-camera-sim" --http --log "$CAMS_LOG" \
  --camera "ip=127.0.0.11,name=Lobby,location=Ground floor" >/dev/null
lab_must "a simulated camera listens in the namespace" lab_wait_for 10 grep -q '^ready' "$LAB_DIR/cams.out"

lab_check "kovil-find --version prints \"kovil-find $VERSION\"" \
  eval '[[ $(in_root kovil-find --version) == "kovil-find $VERSION" ]]'
FOUND=$(lab_ns_exec app "${IN_ROOT[@]}" "" kovil-find -t 1 2>&1) && status=0 || status=$?
lab_check "kovil-find -t 1 in the namespace lists the camera and exits 0 (exit $status)" \
  eval '[[ $status == 0 && $FOUND == *Lobby* && $FOUND == *127.0.0.11* ]]'

# The window, under Xvfb, in the namespace with the camera.
lab_xvfb
gui_start=$SECONDS
lab_ns_bg app "$LAB_DIR/app.out" "${IN_ROOT[@]}" "$DISPLAY" kovil-discovery >/dev/null
APP_PID=$LAB_PID
WID=$(lab_wait_window '^Kovil Discovery$' 60) || WID=
lab_must "the window \"Kovil Discovery\" opens ($((SECONDS - gui_start)) s after launch)" test -n "$WID"
SHOT=$LAB_DIR/shot.ppm
tile_shown() { lab_shot "$SHOT" "$WID" && [[ $(lab_read slots "$SHOT" 2) == "tile empty" ]]; }
lab_wait_for 15 tile_shown || true
lab_keep "$SHOT" clean-root-window.png
lab_check "the camera's tile appears, the place below stays empty (screenshot: $KOVIL_ARTIFACTS/clean-root-window.png)" \
  tile_shown
lab_check "stdout shows the camera's answer (\"recvfrom returned N\", N > 0)" \
  lab_wait_for 5 grep -q '^recvfrom returned [1-9]' "$LAB_DIR/app.out"
lab_click "$WID" 115 60
lab_check "a click on the tile makes the web engine fetch the camera's page" \
  lab_wait_for 15 eval 'lab_read get-addresses "$CAMS_LOG" | grep -qx 127.0.0.11'
# The simulator's page has a colour of the camera's serial.
page_shown() { lab_shot "$SHOT" "$WID" && lab_read page-shows "$SHOT" "$ROOT/tools/kovil-camera-sim" KV-7F00000B; }
lab_wait_for 10 page_shown 2>/dev/null || true
lab_keep "$SHOT" clean-root-page.png
lab_check "the web view draws the camera's page (screenshot: $KOVIL_ARTIFACTS/clean-root-page.png)" page_shown
lab_close_window "$WID"
lab_check "closing the window ends the program with status 0" lab_wait_exit "$APP_PID" 20 0
note "the window's run took $((SECONDS - gui_start)) s"

if in_root sh -c 'command -v systemd-sysusers' >/dev/null; then
  lab_check "postinst made the service's system user, kovil-discovery, without a login" \
    eval 'in_root getent passwd kovil-discovery | grep -qE "^kovil-discovery:x:[0-9]{1,3}:.*:/usr/sbin/nologin$"'
else
  note "no systemd-sysusers in the root: the service's user is not made"
fi

# Purge, install again, purge again.
snapshot "$LAB_DIR/installed-1"
lab_check "apt-get purge removes the package" \
  eval 'in_root apt-get purge -y -q "$PACKAGE" >"$LAB_DIR/purge-1.log" 2>&1 && ! installed'
snapshot "$LAB_DIR/purged-1"
left=$(comm -12 "$DEB_PATHS" "$LAB_DIR/purged-1" | while read -r p; do
  [[ -d $R/$p && ! -L $R/$p ]] && in_root dpkg-query -S "${p#.}" >/dev/null 2>&1 && continue
  echo "$p"; done)
lab_check "no path of the package is left, but folders other packages own (left: ${left:-none})" test -z "$left"
# Triggers may remove caches they made (the icon theme's goes with its last
# icon); those belong to no package. A file of another package must stay.
gone=$(comm -23 "$LAB_DIR/installed-1" "$LAB_DIR/purged-1" | comm -23 - "$DEB_PATHS")
[[ -n $gone ]] && note "generated files that went with the package: $(paste -sd' ' <<<"$gone")"
owned=$(while read -r p; do
  if [[ -n $p ]] && in_root dpkg-query -S "${p#.}" >/dev/null 2>&1; then echo "$p"; fi; done <<<"$gone")
lab_check "the purge took no path of another package (taken: ${owned:-none})" test -z "$owned"
new=$(comm -13 "$LAB_DIR/installed-1" "$LAB_DIR/purged-1")
lab_check "the purge left no new file behind (new: ${new:-none})" test -z "$new"
found=$(mentions)
lab_check "no file of the root names $PACKAGE, $APP_ID or a program any more (menu and icon caches included; found: ${found:-none})" \
  test -z "$found"
lab_check "dpkg keeps no script or list of the package" \
  eval '! compgen -G "$R/var/lib/dpkg/info/$PACKAGE.*" >/dev/null'

lab_check "apt-get install of the package again works" install_package 2
snapshot "$LAB_DIR/installed-2"
lab_check "the second install puts back exactly the paths of the first" cmp -s "$LAB_DIR/installed-1" "$LAB_DIR/installed-2"
lab_check "the desktop entry works again after the reinstall" entry_works
lab_check "the second purge removes it again" \
  eval 'in_root apt-get purge -y -q "$PACKAGE" >"$LAB_DIR/purge-2.log" 2>&1 && ! installed'
snapshot "$LAB_DIR/purged-2"
lab_check "the second purge ends where the first did" cmp -s "$LAB_DIR/purged-1" "$LAB_DIR/purged-2"
found=$(mentions)
lab_check "and nothing names the package after it (found: ${found:-none})" test -z "$found"
note "clean root run: $((SECONDS - TOTAL_START)) s in all"
exit 0
