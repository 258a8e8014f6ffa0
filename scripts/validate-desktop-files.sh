#!/usr/bin/env bash
# Validates Orvane's desktop entry and AppStream metainfo with the tools that
# software centres and launchers trust.
#
#   scripts/validate-desktop-files.sh [DATADIR]
#
# DATADIR is where they are installed (e.g. /usr/share); without it the
# sources in resources/ are checked.
set -euo pipefail
cd "$(dirname "$0")/.."
if [ $# -ge 1 ]; then
  desktop=$1/applications/com.kelvora.Orvane.desktop
  metainfo=$1/metainfo/com.kelvora.Orvane.metainfo.xml
else
  desktop=resources/com.kelvora.Orvane.desktop
  metainfo=resources/com.kelvora.Orvane.metainfo.xml
fi
for tool in desktop-file-validate appstreamcli; do
  command -v "$tool" >/dev/null || { echo "validate: $tool is missing" >&2; exit 77; }
done

status=0
# desktop-file-validate 0.26 (Debian 12) predates SingleMainWindow (desktop entry
# 1.5), which launchers read; that one complaint is expected, any other fails.
report=$(desktop-file-validate "$desktop" 2>&1 || true)
others=$(printf '%s\n' "$report" | grep -v -e '^$' -e '"SingleMainWindow"' || true)
if [ -n "$others" ]; then
  printf '%s\n' "$others"
  status=1
else
  echo "validate: $desktop is a valid desktop entry"
fi
if ! appstreamcli validate --no-net "$metainfo"; then
  status=1
fi
exit $status
