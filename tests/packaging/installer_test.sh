#!/usr/bin/env bash
# The Windows setup program and the portable zip:
#   tests/packaging/installer_test.sh [SETUP.exe ZIP]   (default: scripts/package.sh windows)
# - the zip holds the programs and the licence; programs and setup program
#   carry the project's version;
# - under wine (64-bit), in a private network namespace with a private HOME
#   and a fresh prefix: a silent install (/S) puts the programs into Program
#   Files, a Start-menu shortcut to the window program with its icon, and a
#   registration under Add/Remove Programs, and writes no menu file into HOME;
# - the program started from that shortcut opens its window and shows the
#   tile of a simulated camera; the installed kovil-find.exe lists it;
# - a silent uninstall removes the files, the shortcut, the registration and
#   the program's emulation setting, of the account that uninstalls and of
#   every other loaded one, and leaves another program's alone;
# - installed by hand, Enter through the pages, the finish page starts no
#   program (the setup runs as administrator).
# Results are read from the prefix, the registry and the screen, never from
# wine's exit status. Needs root for the namespace.
#   KOVIL_ARTIFACTS  folder for the screenshot (default build/artifacts)
set -euo pipefail
HERE=$(cd "$(dirname "$0")" && pwd)
ROOT=$(cd "$HERE/../.." && pwd)
source "$ROOT/tests/lab/lab.sh"
export KOVIL_ARTIFACTS=${KOVIL_ARTIFACTS:-$ROOT/build/artifacts}
lab_begin
win() { /usr/bin/python3 "$HERE/windows_checks.py" "$@"; }
note() { echo "NOTE: $*"; }
"$ROOT/scripts/install-deps.sh" --packages wine wine64 unzip file xvfb xauth xdotool x11-utils \
  x11-apps imagemagick openbox wmctrl python3 python3-xlib iproute2 util-linux

VERSION=$(sed -nE 's/^project\(KovilDiscovery VERSION ([0-9]+\.[0-9]+\.[0-9]+).*/\1/p' "$ROOT/CMakeLists.txt")
lab_must "CMakeLists.txt sets the project's version ($VERSION)" test -n "$VERSION"
SETUP=${1:-}
ZIP=${2:-}
if [[ -z $SETUP ]]; then
  lab_must "scripts/package.sh windows makes the setup program and the zip" eval \
    'KOVIL_PACKAGE_DIR=$LAB_DIR/out "$ROOT/scripts/package.sh" windows >"$LAB_DIR/package.log" 2>&1 ||
     { tail -n 20 "$LAB_DIR/package.log"; false; }'
  SETUP=$LAB_DIR/out/kovil-discovery-$VERSION-setup.exe
  ZIP=$LAB_DIR/out/kovil-discovery-$VERSION-windows-x64.zip
fi
lab_must "the setup program is kovil-discovery-$VERSION-setup.exe ($(stat -c %s "$SETUP" 2>/dev/null) bytes)" \
  test "$(basename "$SETUP")" = "kovil-discovery-$VERSION-setup.exe"
lab_check "it is a 64-bit Windows program ($(file -b "$SETUP" | cut -d, -f1))" \
  eval 'file -b "$SETUP" | grep -q "^PE32+ executable (GUI) x86-64"'
# A version block reads "fixed A.B.C.D A.B.C.D" and "ProductVersion=...".
version_is() {
  local out
  out=$(win version "$1") || return 1
  grep -qx "fixed $VERSION.0 $VERSION.0" <<<"$out" && grep -qx "ProductVersion=$VERSION" <<<"$out" &&
    grep -qx "FileVersion=$VERSION" <<<"$out"
}
lab_check "its version block names $VERSION" version_is "$SETUP"

lab_must "the zip is kovil-discovery-$VERSION-windows-x64.zip ($(stat -c %s "$ZIP" 2>/dev/null) bytes)" \
  eval 'unzip -q "$ZIP" -d "$LAB_DIR/zip"'
ZDIR=$LAB_DIR/zip/kovil-discovery-$VERSION
mapfile -t PROGRAMS < <(find "$ZDIR" -maxdepth 1 -name '*.exe' -printf '%f\n' | sort)
lab_check "the zip holds one folder, kovil-discovery-$VERSION, with LICENSE.txt and the two programs, kovil-discovery.exe and kovil-find.exe (got: ${PROGRAMS[*]})" \
  eval '[[ $(ls "$LAB_DIR/zip") == "kovil-discovery-$VERSION" && -f $ZDIR/LICENSE.txt &&
           "${PROGRAMS[*]}" == "kovil-discovery.exe kovil-find.exe" ]]'
lab_check "LICENSE.txt is LICENSE with Windows line ends" \
  eval 'cmp -s <(sed "s/\$/\r/" "$ROOT/LICENSE") "$ZDIR/LICENSE.txt"'
for exe in "${PROGRAMS[@]}"; do
  lab_check "$exe is a 64-bit Windows program whose version block names $VERSION" \
    eval 'file -b "$ZDIR/$exe" | grep -q "^PE32+ executable .* x86-64" && version_is "$ZDIR/$exe"'
done

# A fresh prefix in a private HOME, made and used only inside the namespace,
# where wine's server (which makes the sockets) then runs. The display comes
# first: wine's desktop process, started by the first command, keeps the
# display it found for every window of the prefix.
lab_xvfb
lab_openbox
export HOME=$LAB_DIR/home WINEPREFIX=$LAB_DIR/home/.wine WINEDEBUG=-all
export WINEDLLOVERRIDES=winemenubuilder.exe=d
mkdir -p "$HOME"
lab_ns_loopback app
lab_on_exit lab_ns_exec app wineserver -k
start=$SECONDS
# Without the Mono and Gecko installers, which would ask to download.
lab_ns_exec app env WINEDLLOVERRIDES="winemenubuilder.exe=d;mscoree,mshtml=" \
  sh -c 'wineboot -i && wineserver -w' </dev/null >"$LAB_DIR/wineboot.log" 2>&1 || true
lab_must "a fresh wine prefix in the private HOME ($((SECONDS - start)) s)" test -f "$WINEPREFIX/system.reg"

C=$WINEPREFIX/drive_c
PF=$C/"Program Files/Kovil Discovery"
WIN_PF='C:\Program Files\Kovil Discovery'
LNK=$C/"ProgramData/Microsoft/Windows/Start Menu/Programs/Kovil Discovery.lnk"
UNINSTALL_KEY='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\KovilDiscovery'
EMULATION_KEY='HKCU\Software\Microsoft\Internet Explorer\Main\FeatureControl\FEATURE_BROWSER_EMULATION'
reg_values() { lab_ns_exec app wine reg query "$1" </dev/null 2>/dev/null | win reg; }
registered() { reg_values "$UNINSTALL_KEY" | grep -q '^DisplayName='; }
installed() { [[ -f $PF/kovil-discovery.exe && -f $PF/uninstall.exe ]] && registered; }

start=$SECONDS
lab_ns_exec app wine "$SETUP" /S </dev/null >"$LAB_DIR/setup.log" 2>&1 || true
lab_wait_for 60 installed && ok=1 || ok=
lab_must "a silent install (/S) puts the files in place and registers ($((SECONDS - start)) s)" test -n "$ok"
for exe in "${PROGRAMS[@]}"; do
  lab_check "Program Files\\Kovil Discovery\\$exe is the zip's" cmp -s "$ZDIR/$exe" "$PF/$exe"
done
lab_check "the licence is installed beside them" cmp -s "$ZDIR/LICENSE.txt" "$PF/LICENSE.txt"
LINK=$(win lnk "$LNK" 2>&1) || LINK=
lab_check "the Start-menu shortcut \"Kovil Discovery\" starts $WIN_PF\\kovil-discovery.exe" \
  grep -qxF "target $WIN_PF\\kovil-discovery.exe" <<<"$LINK"
lab_check "and shows that program's icon (first icon group)" \
  grep -qxF "icon $WIN_PF\\kovil-discovery.exe 0" <<<"$LINK"
REG=$(reg_values "$UNINSTALL_KEY")
while IFS='|' read -r name value; do
  lab_check "Add/Remove Programs: $name is $value" grep -qxF "$name=$value" <<<"$REG"
done <<EOF
DisplayName|Kovil Discovery
DisplayVersion|$VERSION
Publisher|The Kovil Discovery authors
DisplayIcon|$WIN_PF\\kovil-discovery.exe,0
InstallLocation|$WIN_PF
UninstallString|"$WIN_PF\\uninstall.exe"
QuietUninstallString|"$WIN_PF\\uninstall.exe" /S
EOF
lab_check "the registration is in the 64-bit registry, not under Wow6432Node" \
  eval '[[ -z $(reg_values "HKLM\\Software\\Wow6432Node\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\KovilDiscovery") ]]'
stray=$(find "$HOME" -path "$WINEPREFIX" -prune -o -type f -print)
lab_check "wine wrote no menu file or anything else into HOME (found: ${stray:-none})" test -z "$stray"

# The installed program, from its shortcut, with a simulated camera.
lab_ns_bg app "$LAB_DIR/cams.out" "$ROOT/tools/kovil-camera-sim" \
  --camera "ip=127.0.0.11,name=Lobby,location=Ground floor" >/dev/null
lab_must "a simulated camera listens in the namespace" lab_wait_for 10 grep -q '^ready' "$LAB_DIR/cams.out"
lab_ns_bg app "$LAB_DIR/start.out" env KOVIL_LOG_STDERR=1 wine start /unix "$LNK" >/dev/null
app_pids() {
  local pid
  for pid in $(ip netns pids "$(lab_ns app)"); do
    [[ $(cat "/proc/$pid/comm" 2>/dev/null) == kovil-discover* ]] && echo "$pid"
  done
  return 0
}
WID=$(lab_wait_window '^Kovil Discovery$' 60) || WID=
lab_must "the shortcut opens the window \"Kovil Discovery\"" test -n "$WID"
PID=$(app_pids | head -n 1)
lab_check "the process is the installed program ($(tr '\0' ' ' <"/proc/$PID/cmdline" 2>/dev/null | sed 's/ *$//'))" \
  eval 'tr "\0" "\n" <"/proc/$PID/cmdline" | grep -qxF "$WIN_PF\\kovil-discovery.exe"'
SHOT=$LAB_DIR/shot.ppm
tile_shown() { lab_shot "$SHOT" "$WID" && [[ $(lab_read slots "$SHOT" 2) == "tile empty" ]]; }
lab_wait_for 15 tile_shown || true
lab_keep "$SHOT" windows-installed.png
lab_check "it finds the simulated camera: its tile appears, the place below stays empty (screenshot: $KOVIL_ARTIFACTS/windows-installed.png)" \
  tile_shown
lab_close_window "$WID"
lab_check "closing the window ends the program" lab_wait_for 15 eval '[[ -z $(app_pids) ]]'

FOUND=$(lab_ns_exec app wine "$PF/kovil-find.exe" -t 1 </dev/null 2>&1 | tr -d '\r') || true
lab_check "the installed kovil-find.exe -t 1 lists the camera" \
  eval '[[ $FOUND == *Lobby* && $FOUND == *127.0.0.11* ]]'

# The web view's emulation level: the program's own value, or the one it
# writes (wxWidgets names it by the program's file name), and another's.
if reg_values "$EMULATION_KEY" | grep -q '^kovil-discovery\.exe='; then
  note "the program wrote its emulation level: $(reg_values "$EMULATION_KEY" | grep '^kovil-discovery\.exe=')"
else
  note "the program wrote no emulation level in this run; the test writes the value it would (REG_DWORD 11001)"
  lab_ns_exec app wine reg add "$EMULATION_KEY" /v kovil-discovery.exe /t REG_DWORD /d 11001 /f \
    </dev/null >/dev/null 2>&1 || true
fi
lab_ns_exec app wine reg add "$EMULATION_KEY" /v other.exe /t REG_DWORD /d 11001 /f </dev/null >/dev/null 2>&1 || true
lab_must "the emulation values of kovil-discovery.exe and of another program are set" \
  eval '[[ $(reg_values "$EMULATION_KEY" | grep -cE "^(kovil-discovery|other)\.exe=") == 2 ]]'
# An administrator's account that elevates the uninstaller has HKCU of its
# own; the user who ran the program is another loaded account.
USER_EMULATION_KEY="HKU\\S-1-5-21-0-0-0-1001\\${EMULATION_KEY#HKCU\\}"
for exe in kovil-discovery.exe other.exe; do
  lab_ns_exec app wine reg add "$USER_EMULATION_KEY" /v "$exe" /t REG_DWORD /d 11001 /f \
    </dev/null >/dev/null 2>&1 || true
done
lab_must "another account's emulation values of both programs are set" \
  eval '[[ $(reg_values "$USER_EMULATION_KEY" | grep -cE "^(kovil-discovery|other)\.exe=") == 2 ]]'

start=$SECONDS
lab_ns_exec app wine "$PF/uninstall.exe" /S </dev/null >"$LAB_DIR/uninstall.log" 2>&1 || true
removed() { [[ ! -e $PF ]] && ! registered; }
lab_wait_for 60 removed && ok=1 || ok=
lab_check "a silent uninstall removes the install folder and the registration ($((SECONDS - start)) s)" \
  test -n "$ok"
left=$(find "$C/Program Files" -iname '*kovil*' 2>/dev/null)
lab_check "nothing of it is left in Program Files (left: ${left:-none})" test -z "$left"
lab_check "the Start-menu shortcut is gone" test ! -e "$LNK"
EMU=$(reg_values "$EMULATION_KEY")
lab_check "the program's emulation setting is gone" eval '! grep -q "^kovil-discovery\.exe=" <<<"$EMU"'
lab_check "another program's emulation setting stays" grep -q '^other\.exe=' <<<"$EMU"
EMU=$(reg_values "$USER_EMULATION_KEY")
lab_check "the program's emulation setting is gone for the other account too" \
  eval '! grep -q "^kovil-discovery\.exe=" <<<"$EMU"'
lab_check "and another program's stays there" grep -q '^other\.exe=' <<<"$EMU"

# The setup program as a user runs it: Enter through the pages, then
# Finish. It runs as administrator, so nothing it starts may be the program.
lab_ns_bg app "$LAB_DIR/setup-shown.out" wine "$SETUP" >/dev/null
SETUP_WID=$(lab_wait_window '^Kovil Discovery Setup$' 60) || SETUP_WID=
lab_must "the setup program shows its window \"Kovil Discovery Setup\"" test -n "$SETUP_WID"
press() {
  timeout 5 xdotool windowfocus --sync "$SETUP_WID" >/dev/null 2>&1 || true
  xdotool key Return
}
# Welcome, licence and folder each take one Enter; a page that was not yet
# shown takes the next.
for _ in 1 2 3 4 5 6; do
  installed && break
  press
  lab_wait_for 2 installed || true
done
lab_must "Enter through the pages installs the files" installed
for _ in 1 2 3 4 5; do
  press
  lab_wait_for 3 lab_window_gone '^Kovil Discovery Setup$' && break
done
lab_check "Enter on the last page closes the setup program (Finish)" \
  lab_window_gone '^Kovil Discovery Setup$'
started() { [[ -n $(app_pids) ]] || ! lab_window_gone '^Kovil Discovery$'; }
lab_check "and Finish starts no program (the setup's rights would be its)" \
  eval '! lab_wait_for 5 started'
for pid in $(app_pids); do kill "$pid" 2>/dev/null || true; done
lab_ns_exec app wine "$PF/uninstall.exe" /S </dev/null >/dev/null 2>&1 || true
lab_wait_for 60 removed || true
exit 0
