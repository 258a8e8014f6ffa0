#!/usr/bin/env bash
# CI for the Debian packages: builds them (scripts/package.sh, dpkg-buildpackage)
# twice and checks that the two builds are byte for byte the same, that the
# compiler ran with Debian's -O2 and nothing after it, that lintian --pedantic
# finds no error, warning or pedantic tag in the .changes, then installs orvane
# and orvane-tools with dpkg into a throwaway root (a temporary folder, removed
# at the end), checks the installed shape, validates the installed desktop entry
# and metainfo, and runs the headless demo with the installed programs. The
# packages' dependencies are resolved against this system with apt's
# simulation, so nothing here is changed.
#
# ORVANE_PACKAGE_INSTALL=system installs them on this machine instead (as root;
# CI on a fresh machine asks for it), the way a user would.
set -euo pipefail
cd "$(dirname "$0")/.."
repo=$PWD
mode=${ORVANE_PACKAGE_INSTALL:-throwaway}

if [ "$mode" = system ] && [ "$(id -u)" -ne 0 ]; then
  echo "check-package: ORVANE_PACKAGE_INSTALL=system installs the packages, so it runs as root" >&2
  exit 1
fi
out=$repo/build-package
again=$(mktemp -d "${TMPDIR:-/tmp}/orvane-package-again.XXXXXX")
cleanup() { rm -rf "$again" ${root:+"$root"}; }
trap cleanup EXIT
bash scripts/package.sh "$out"
echo "check-package: the same tree built again, in another folder"
bash scripts/package.sh "$again" >/dev/null
version=$(dpkg-parsechangelog -S Version)
arch=$(dpkg --print-architecture)
deb=$out/orvane_${version}_${arch}.deb
tools=$out/orvane-tools_${version}_${arch}.deb

status=0
for name in orvane orvane-dbgsym orvane-tools orvane-tools-dbgsym; do
  file=${name}_${version}_${arch}.deb
  if [ ! -f "$out/$file" ]; then
    echo "check-package: $file was not built" >&2
    status=1
  elif ! cmp -s "$out/$file" "$again/$file"; then
    echo "check-package: $file differs between two builds of the same tree" >&2
    status=1
  fi
done
[ $status -eq 0 ] && echo "check-package: two builds gave the same packages, byte for byte"

# Every compile line ends its optimisation flags with Debian's -O2.
compiles=$(grep -E '&& /usr/bin/(c\+\+|cc) .* -c ' "$out/build.log" || true)
if [ -z "$compiles" ] || printf '%s\n' "$compiles" | grep -v -E -- '-O2( |$)' | grep -q .; then
  echo "check-package: a compile line in build.log lacks Debian's -O2" >&2
  status=1
fi
if printf '%s\n' "$compiles" | grep -E -- '-O2 .*-O[013s]( |$)' | grep -q .; then
  echo "check-package: a later -O flag overrides Debian's -O2 in build.log" >&2
  status=1
fi

changes=$(ls "$out"/orvane_*.changes)
echo "check-package: lintian --pedantic $changes"
if command -v lintian >/dev/null; then
  # Errors, warnings and pedantic tags fail; notes are shown.
  lintian --pedantic --info --fail-on error,warning,pedantic "$changes" || status=1
else
  echo "check-package: lintian is missing (apt-get install lintian)" >&2
  status=1
fi

export DEBIAN_FRONTEND=noninteractive
root=
if [ "$mode" = system ]; then
  echo "check-package: installing $deb and $tools on this machine"
  apt-get install -y --reinstall "$deb" "$tools"
else
  echo "check-package: can apt install their dependencies here?"
  apt-get install --simulate --reinstall "$deb" "$tools" >/dev/null || status=1
  root=$(mktemp -d "${TMPDIR:-/tmp}/orvane-package-root.XXXXXX")
  mkdir -p "$root/var/lib/dpkg/info" "$root/var/lib/dpkg/updates"
  touch "$root/var/lib/dpkg/status"
  echo "check-package: installing $deb and $tools into the throwaway root $root"
  force=(--force-depends) # their dependencies are this system's, not the root's
  [ "$(id -u)" -ne 0 ] && force+=(--force-not-root)
  # dpkg lists every dependency it overrides; shown only when the install fails.
  if ! log=$(dpkg --root="$root" --log=/dev/null "${force[@]}" --install "$deb" "$tools" 2>&1); then
    printf '%s\n' "$log" >&2
    exit 1
  fi
fi

# What each package holds: the simulated sensor is not the user's program.
owner() { dpkg-deb -c "$1" | awk '{print substr($6, 2)}'; }
for path in /usr/bin/orvane-sim-sensor /usr/share/man/man1/orvane-sim-sensor.1.gz; do
  if owner "$deb" | grep -qx "$path"; then
    echo "check-package: $path is in the orvane package" >&2
    status=1
  fi
  owner "$tools" | grep -qx "$path" || { echo "check-package: $path is not in orvane-tools" >&2; status=1; }
done
for path in /usr/bin/orvane /usr/bin/orvane-sim-sensor /usr/libexec/orvane/orvane-helper; do
  [ -x "$root$path" ] || { echo "check-package: $path is missing" >&2; status=1; }
done
for path in /usr/share/man/man1/orvane.1.gz /usr/share/man/man1/orvane-sim-sensor.1.gz \
  /usr/share/icons/hicolor/scalable/apps/com.kelvora.Orvane.svg \
  /usr/share/orvane/translations/orvane_en.qm /usr/share/orvane/translations/orvane_zh_CN.qm \
  /usr/share/orvane/translations/orvane_zh_TW.qm /usr/share/orvane/translations/orvane_zh_HK.qm \
  /usr/share/orvane/status-messages.html /usr/share/orvane/user-guide.html \
  /usr/share/orvane/status-messages.zh_CN.html /usr/share/orvane/status-messages.zh_TW.html \
  /usr/share/orvane/status-messages.zh_HK.html \
  /usr/share/doc/orvane/copyright /usr/share/doc/orvane/changelog.gz \
  /usr/share/doc/orvane/user-guide.md.gz /usr/share/doc/orvane-tools/copyright; do
  [ -f "$root$path" ] || { echo "check-package: $path is missing" >&2; status=1; }
done
for size in 16 24 32 48 64 128 256; do
  icon=/usr/share/icons/hicolor/${size}x${size}/apps/com.kelvora.Orvane.png
  [ -f "$root$icon" ] || { echo "check-package: $icon is missing" >&2; status=1; }
done
bash scripts/validate-desktop-files.sh "$root/usr/share" || status=1
"$root/usr/bin/orvane" --version || status=1

echo "check-package: the headless demo with the installed programs"
shot=$(mktemp --suffix=.png)
ORVANE_BUILD=$root/usr ORVANE_DEMO_SCREENSHOT=$shot bash scripts/demo.sh || status=1
rm -f "$shot"
[ $status -eq 0 ] && echo "check-package: the packages build reproducibly, pass lintian, install, validate and run"
exit $status
