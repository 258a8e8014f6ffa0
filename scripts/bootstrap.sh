#!/usr/bin/env bash
# Installs the Debian 12 packages Orvane needs, for what is asked:
#
#   scripts/bootstrap.sh run    building Orvane and running it in your session
#   scripts/bootstrap.sh demo   that, and the headless demo that scripts/run.sh runs
#                               where there is no graphical session (mutter, gdbus,
#                               imagemagick for the picture)
#   scripts/bootstrap.sh test   all of that, and what the tests, the fuzzer and the
#                               package check need: GoogleTest, clang, Xvfb, sway,
#                               openbox, the Orca screen reader, the fake services' Python,
#                               the validators
#
# Building needs the source package's build dependencies: they are those of
# debian/control, installed with `apt-get build-dep ./` (and checked with
# dpkg-checkbuilddeps); the lists below hold only what the build tree, the demo
# and the tests need beyond them.
#
# With no argument it installs for the tests. Idempotent: it does nothing when
# everything is there. As root it runs apt-get, says how much it is about to
# install and shows apt's progress. As another user it runs itself with sudo
# from a terminal (for apt only), and otherwise prints the one line to run.
# While another apt or dpkg holds its lock (an unattended upgrade, a software
# centre) it says so and waits, up to ORVANE_APT_WAIT seconds (600).
set -euo pipefail
self=$(realpath "$0")
cd "$(dirname "$self")/.."

what=${1:-test}

run_packages=(
  build-essential dpkg-dev ninja-build git
  qt6-wayland qt6-translations-l10n dbus fonts-noto-cjk fonts-dejavu-core
)
demo_packages=(
  mutter libglib2.0-bin imagemagick python3 python3-dbus python3-gi
)
test_packages=(
  libgtest-dev libgmock-dev libbenchmark-dev
  clang-14 libclang-rt-14-dev llvm clang-format
  dbus-x11 python3 python3-dbus python3-gi socat inotify-tools strace
  xvfb xauth x11-xserver-utils xinput gsettings-desktop-schemas sway openbox xdotool x11-utils
  phoc wlr-randr xserver-xephyr kwin-wayland libkf5screen-bin
  desktop-file-utils appstream bluez lintian at-spi2-core python3-pyatspi orca qt6-gtk-platformtheme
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

# debian/control's Build-Depends, as dpkg-checkbuilddeps (dpkg-dev) reads them.
build_deps_met=false
if command -v dpkg-checkbuilddeps >/dev/null && dpkg-checkbuilddeps >/dev/null 2>&1; then
  build_deps_met=true
fi

if [ ${#missing[@]} -eq 0 ] && $build_deps_met; then
  echo "bootstrap: every package for '$what' is installed"
  exit 0
fi
$build_deps_met || echo "bootstrap: the build dependencies of debian/control are not all installed"

if [ "$(id -u)" -ne 0 ]; then
  # Only apt needs root: from a terminal, sudo runs this script's apt part; the
  # build and everything after it stay with the user.
  if [ -t 0 ] && command -v sudo >/dev/null && [ -z "${ORVANE_NO_SUDO:-}" ]; then
    echo "bootstrap: ${#missing[@]} package(s) for '$what' or build dependencies are missing; installing them with sudo apt-get"
    exec sudo env ORVANE_APT_WAIT="${ORVANE_APT_WAIT:-600}" bash "$self" "$what"
  fi
  echo "bootstrap: packages for '$what' are missing. Install them with:"
  $build_deps_met || echo "  sudo apt-get build-dep -y ./"
  [ ${#missing[@]} -eq 0 ] || echo "  sudo apt-get install -y ${missing[*]}"
  exit 1
fi

export DEBIAN_FRONTEND=noninteractive
wait_seconds=${ORVANE_APT_WAIT:-600}
# dpkg's lock is waited for by apt itself; the package lists' lock is not, so a
# run that found a lock taken is tried again until the wait is over.
apt_waiting() {
  local err deadline=$((SECONDS + wait_seconds)) said=false
  err=$(mktemp)
  while true; do
    if "$@" -o DPkg::Lock::Timeout="$wait_seconds" 2> >(tee "$err" >&2); then
      rm -f "$err"
      return 0
    fi
    if ! grep -q "Could not get lock" "$err" || [ $SECONDS -ge $deadline ]; then
      rm -f "$err"
      return 1
    fi
    if ! $said; then
      echo "bootstrap: another apt or dpkg holds its lock; waiting for it (up to ${wait_seconds} s) ..." >&2
      said=true
    fi
    sleep 5
  done
}
echo "bootstrap: updating the package lists (waiting up to ${wait_seconds} s while another apt holds its lock) ..."
apt_waiting apt-get update
if ! $build_deps_met; then
  echo "bootstrap: installing the build dependencies of debian/control (apt-get build-dep ./)"
  apt_waiting apt-get build-dep -y ./
fi
if [ ${#missing[@]} -eq 0 ]; then
  echo "bootstrap: done"
  exit 0
fi
# apt's own summary of what the install brings (with dependencies and sizes),
# without installing anything yet.
summary=$(apt_waiting apt-get install --assume-no "${missing[@]}" 2>/dev/null || true)
newly=$(printf '%s\n' "$summary" | sed -n -E 's/.* ([0-9]+) newly installed.*/\1/p')
download=$(printf '%s\n' "$summary" | sed -n -E 's/^Need to get ([^ ]+ [kMG]?B).*/\1/p' | head -n1)
disk=$(printf '%s\n' "$summary" | sed -n -E 's/^After this operation, ([^ ]+ [kMG]?B).*/\1/p')
echo "bootstrap: installing ${#missing[@]} package(s) for '$what': ${missing[*]}"
echo "bootstrap: with their dependencies that is ${newly:-?} new package(s)," \
  "${download:-?} to download and ${disk:-?} of disk space"
apt_waiting apt-get install -y "${missing[@]}"
echo "bootstrap: done"
