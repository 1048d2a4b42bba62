#!/usr/bin/env bash
# Installs the Debian packages that building and running (and, with --test,
# testing) need; with --packages, the ones named. Safe to run again: it
# installs only what is missing.
set -euo pipefail

# python3, iproute2 and util-linux run the demo's simulated cameras (openssl
# makes the HTTPS one's certificate); python3 also writes the man pages' and
# packages' generated files. The web view's certificate errors are read
# through WebKitGTK's own header.
build=(g++ cmake ninja-build pkg-config libwxgtk3.2-dev libwxgtk-webview3.2-dev libcjson-dev
       libwebkit2gtk-4.0-dev python3 iproute2 util-linux openssl)
test=(libgtest-dev libgmock-dev libbenchmark-dev clang libclang-rt-14-dev
      xvfb xauth xdotool xclip x11-utils x11-apps imagemagick openbox wmctrl
      python3 python3-xlib iproute2 util-linux procps nftables
      dbus-daemon at-spi2-core python3-pyatspi
      binutils-mingw-w64-x86-64 g++-mingw-w64-x86-64-posix wine wine64
      dpkg-dev file lintian desktop-file-utils appstream man-db mmdebstrap nsis zip unzip
      systemd prometheus prometheus-blackbox-exporter)

case "${1:-}" in
    "") wanted=("${build[@]}") ;;
    --test) wanted=("${build[@]}" "${test[@]}") ;;
    --packages) shift; wanted=("$@") ;;
    *) echo "usage: $0 [--test | --packages PACKAGE...]" >&2; exit 2 ;;
esac

missing=()
for package in "${wanted[@]}"; do
    status=$(dpkg-query -W -f='${Status}' "$package" 2>/dev/null || true)
    [[ "$status" == "install ok installed" ]] || missing+=("$package")
done
[[ ${#missing[@]} -eq 0 ]] && exit 0

sudo=()
[[ $(id -u) -eq 0 ]] || sudo=(sudo)
export DEBIAN_FRONTEND=noninteractive
echo "Installing: ${missing[*]}"
"${sudo[@]}" apt-get update -qq
"${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" </dev/null

# The tests run Prometheus and the blackbox exporter as plain processes in
# namespaces of their own; the services their packages start (on a machine
# run by systemd) would listen on every card: stopped and disabled, when
# this script installed them.
for service in prometheus prometheus-blackbox-exporter; do
    if [[ " ${missing[*]} " == *" $service "* && -d /run/systemd/system ]]; then
        "${sudo[@]}" systemctl disable --now "$service.service" >/dev/null 2>&1 || true
    fi
done
