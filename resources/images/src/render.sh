#!/usr/bin/env bash
# Renders the SVG sources here to the images in resources/images (at twice
# their size in points, for sharp drawing on high-density screens).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
out=$(dirname "$here")
build=$(mktemp -d)
trap 'rm -rf "$build"' EXIT
cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" >/dev/null
export QT_QPA_PLATFORM=offscreen
for svg in "$here"/*.svg; do
  name=$(basename "$svg" .svg)
  case "$name" in
    display_*) target="$out/$name.bmp" ;;
    *) target="$out/$name.png" ;;
  esac
  "$build/render_artwork" "$svg" "$target" 2
  echo "rendered $(basename "$target")"
done
