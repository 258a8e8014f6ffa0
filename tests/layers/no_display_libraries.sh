#!/usr/bin/env bash
# Fails when one of the given binaries needs a display library, Qt Gui or Qt
# Widgets: the logic and its tests run without any of them.
set -euo pipefail
for binary in "$@"; do
  needed=$(readelf -d "$binary" | sed -n -E 's/.*\(NEEDED\).*\[(.*)\]/\1/p')
  if [ -z "$needed" ]; then
    echo "FAIL: no libraries read from $binary"
    exit 1
  fi
  if grep -E '^lib(X11|Xrandr|wayland-client|Qt6Gui|Qt6Widgets|fontconfig)\.' <<<"$needed"; then
    echo "FAIL: $binary needs the libraries above"
    exit 1
  fi
  echo "ok: $(basename "$binary") needs none of libX11, libXrandr, libwayland-client, Qt Gui, Qt Widgets"
done
