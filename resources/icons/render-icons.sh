#!/usr/bin/env bash
# Renders orvane.svg to the hicolor PNG sizes that launchers and task bars
# without SVG support pick (resources/icons/hicolor/<N>x<N>/orvane.png). Run it
# after changing the SVG and commit the result.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(mktemp -d)
trap 'rm -rf "$build"' EXIT
cmake -S "$here/../images/src" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" >/dev/null
export QT_QPA_PLATFORM=offscreen
natural=64 # the SVG's own size in pixels
for size in 16 24 32 48 64 128 256; do
  mkdir -p "$here/hicolor/${size}x${size}"
  scale=$(awk -v s="$size" -v n="$natural" 'BEGIN { printf "%.4f", s / n }')
  "$build/render_artwork" "$here/orvane.svg" "$here/hicolor/${size}x${size}/orvane.png" "$scale"
  echo "rendered hicolor/${size}x${size}/orvane.png"
done
