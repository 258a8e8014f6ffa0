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
# Errors and warnings alike: the entry passes with nothing to say.
if report=$(desktop-file-validate "$desktop" 2>&1) && [ -z "$report" ]; then
  echo "validate: $desktop is a valid desktop entry"
else
  printf '%s\n' "$report"
  status=1
fi
if ! appstreamcli validate --pedantic --no-net "$metainfo"; then
  status=1
fi
exit $status
