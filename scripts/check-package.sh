#!/usr/bin/env bash
# CI for the Debian package: builds it (scripts/package.sh), runs lintian over
# it (any error or warning fails), installs it with dpkg into a throwaway root
# (a temporary folder, removed at the end), checks the installed shape,
# validates the installed desktop entry and metainfo, and runs the headless
# demo with the installed programs. The package's dependencies are resolved
# against this system with apt's simulation, so nothing here is changed.
#
# ORVANE_PACKAGE_INSTALL=system installs it on this machine instead (as root;
# CI on a fresh machine asks for it), the way a user would.
set -euo pipefail
cd "$(dirname "$0")/.."
repo=$PWD
mode=${ORVANE_PACKAGE_INSTALL:-throwaway}

if [ "$mode" = system ] && [ "$(id -u)" -ne 0 ]; then
  echo "check-package: ORVANE_PACKAGE_INSTALL=system installs the package, so it runs as root" >&2
  exit 1
fi
bash scripts/package.sh
deb=$(ls "$repo"/build-package/orvane_*.deb)

status=0
echo "check-package: lintian --pedantic $deb"
if command -v lintian >/dev/null; then
  # Errors and warnings fail; pedantic notes and hints are shown.
  lintian --pedantic --info --fail-on error,warning "$deb" || status=1
else
  echo "check-package: lintian is missing (apt-get install lintian)" >&2
  status=1
fi

export DEBIAN_FRONTEND=noninteractive
if [ "$mode" = system ]; then
  echo "check-package: installing $deb on this machine"
  apt-get install -y --reinstall "$deb"
  root=
else
  echo "check-package: can apt install its dependencies here?"
  apt-get install --simulate --reinstall "$deb" >/dev/null || status=1
  root=$(mktemp -d "${TMPDIR:-/tmp}/orvane-package-root.XXXXXX")
  trap 'rm -rf "$root"' EXIT
  mkdir -p "$root/var/lib/dpkg/info" "$root/var/lib/dpkg/updates"
  touch "$root/var/lib/dpkg/status"
  echo "check-package: installing $deb into the throwaway root $root"
  force=(--force-depends) # its dependencies are this system's, not the root's
  [ "$(id -u)" -ne 0 ] && force+=(--force-not-root)
  # dpkg lists every dependency it overrides; shown only when the install fails.
  if ! out=$(dpkg --root="$root" --log=/dev/null "${force[@]}" --install "$deb" 2>&1); then
    printf '%s\n' "$out" >&2
    exit 1
  fi
fi

for path in /usr/bin/orvane /usr/bin/orvane-sim-sensor /usr/libexec/orvane/orvane-helper; do
  [ -x "$root$path" ] || { echo "check-package: $path is missing" >&2; status=1; }
done
for path in /usr/share/man/man1/orvane.1.gz /usr/share/man/man1/orvane-sim-sensor.1.gz \
  /usr/share/icons/hicolor/scalable/apps/com.kelvora.Orvane.svg \
  /usr/share/orvane/translations/orvane_en.qm /usr/share/orvane/translations/orvane_zh_CN.qm \
  /usr/share/orvane/status-messages.html /usr/share/orvane/user-guide.html \
  /usr/share/doc/orvane/copyright /usr/share/doc/orvane/changelog.gz \
  /usr/share/doc/orvane/user-guide.md; do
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
[ $status -eq 0 ] && echo "check-package: the package builds, passes lintian, installs, validates and runs"
exit $status
