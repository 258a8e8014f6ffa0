#!/usr/bin/env bash
# Installs the Debian 12 packages Orvane needs, for what is asked:
#
#   scripts/bootstrap.sh run    building Orvane and running it in your session
#   scripts/bootstrap.sh demo   that, and the headless demo that scripts/run.sh runs
#                               where there is no graphical session (mutter, gdbus,
#                               imagemagick for the picture)
#   scripts/bootstrap.sh test   all of that, and what the tests, the fuzzer and the
#                               package check need: GoogleTest, clang, Xvfb, sway,
#                               openbox, the fake services' Python, the validators
#
# With no argument it installs for the tests. Idempotent: it does nothing when
# everything is there. As root it runs apt-get, says how much it is about to
# install and shows apt's progress; otherwise it prints the one line to run.
set -euo pipefail

what=${1:-test}

run_packages=(
  build-essential cmake ninja-build pkg-config git
  qt6-base-dev qt6-base-dev-tools qt6-serialport-dev qt6-svg-dev qt6-tools-dev
  qt6-tools-dev-tools qt6-l10n-tools qt6-wayland qt6-translations-l10n libgl-dev
  libxrandr-dev libx11-dev libwayland-dev wayland-protocols plasma-wayland-protocols
  dbus
  libfontconfig-dev fonts-noto-cjk fonts-dejavu-core
)
demo_packages=(
  mutter libglib2.0-bin imagemagick python3 python3-dbus python3-gi
)
test_packages=(
  libgtest-dev libgmock-dev libbenchmark-dev
  clang-14 libclang-rt-14-dev llvm
  dbus-x11 python3 python3-dbus python3-gi socat inotify-tools
  xvfb xauth x11-xserver-utils sway openbox xdotool x11-utils
  phoc wlr-randr xserver-xephyr kwin-wayland libkf5screen-bin
  desktop-file-utils appstream bluez
)

case $what in
  run) packages=("${run_packages[@]}") ;;
  demo) packages=("${run_packages[@]}" "${demo_packages[@]}") ;;
  test) packages=("${run_packages[@]}" "${demo_packages[@]}" "${test_packages[@]}") ;;
  *)
    echo "usage: $0 [run|demo|test]" >&2
    exit 2
    ;;
esac

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  echo "bootstrap: every package for '$what' is installed"
  exit 0
fi

if [ "$(id -u)" -ne 0 ]; then
  echo "bootstrap: ${#missing[@]} package(s) for '$what' are missing. Install them with:"
  echo "  sudo apt-get install -y ${missing[*]}"
  exit 1
fi

export DEBIAN_FRONTEND=noninteractive
echo "bootstrap: updating the package lists ..."
apt-get update
# apt's own summary of what the install brings (with dependencies and sizes),
# without installing anything yet.
summary=$(apt-get install --assume-no "${missing[@]}" 2>/dev/null || true)
newly=$(printf '%s\n' "$summary" | sed -n -E 's/.* ([0-9]+) newly installed.*/\1/p')
download=$(printf '%s\n' "$summary" | sed -n -E 's/^Need to get ([^ ]+ [kMG]?B).*/\1/p' | head -n1)
disk=$(printf '%s\n' "$summary" | sed -n -E 's/^After this operation, ([^ ]+ [kMG]?B).*/\1/p')
echo "bootstrap: installing ${#missing[@]} package(s) for '$what': ${missing[*]}"
echo "bootstrap: with their dependencies that is ${newly:-?} new package(s)," \
  "${download:-?} to download and ${disk:-?} of disk space"
apt-get install -y "${missing[@]}"
echo "bootstrap: done"
