#!/usr/bin/env bash
# CI for the Debian package: builds it (scripts/package.sh), installs it on this
# machine, checks the installed shape, validates the installed desktop entry and
# metainfo, and runs the headless demo with the installed programs. As root.
set -euo pipefail
cd "$(dirname "$0")/.."
repo=$PWD

if [ "$(id -u)" -ne 0 ]; then
  echo "check-package: installs the package, so it runs as root" >&2
  exit 1
fi
bash scripts/package.sh
deb=$(ls "$repo"/build-package/orvane_*.deb)

echo "check-package: installing $deb"
export DEBIAN_FRONTEND=noninteractive
apt-get install -y --reinstall "$deb"

status=0
for path in /usr/bin/orvane /usr/bin/orvane-sim-sensor /usr/libexec/orvane/orvane-helper; do
  [ -x "$path" ] || { echo "check-package: $path is missing" >&2; status=1; }
done
for path in /usr/share/man/man1/orvane.1.gz /usr/share/man/man1/orvane-sim-sensor.1.gz \
  /usr/share/icons/hicolor/scalable/apps/com.kelvora.Orvane.svg \
  /usr/share/orvane/translations/orvane_en.qm /usr/share/orvane/translations/orvane_zh_CN.qm; do
  [ -f "$path" ] || { echo "check-package: $path is missing" >&2; status=1; }
done
for size in 16 24 32 48 64 128 256; do
  icon=/usr/share/icons/hicolor/${size}x${size}/apps/com.kelvora.Orvane.png
  [ -f "$icon" ] || { echo "check-package: $icon is missing" >&2; status=1; }
done
bash scripts/validate-desktop-files.sh /usr/share || status=1
/usr/bin/orvane --version || status=1

echo "check-package: the headless demo with the installed programs"
shot=$(mktemp --suffix=.png)
ORVANE_BUILD=/usr ORVANE_DEMO_SCREENSHOT=$shot bash scripts/demo.sh || status=1
rm -f "$shot"
[ $status -eq 0 ] && echo "check-package: the package builds, installs, validates and runs"
exit $status
