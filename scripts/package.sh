#!/usr/bin/env bash
# Builds Orvane's Debian packages with dpkg-buildpackage and puts them in
# build-package/: orvane (the program), orvane-tools (the simulated sensor) and
# their -dbgsym debug symbols, with the .changes, .buildinfo and build.log. Install with:
#   sudo apt install ./build-package/orvane_1.0.0_amd64.deb
#
# The build runs in a copy of the tree (the files git knows of, committed or
# not) under a scratch folder, so the work tree stays clean and nothing is
# written beside it; Debian's build flags, dh_strip and dh_compress apply.
# It first installs what is missing of the build dependencies that
# debian/control names (scripts/bootstrap.sh run). ORVANE_JOBS sets the
# parallel jobs (all cores by default).
#
#   scripts/package.sh [OUTDIR]   the packages go to OUTDIR (build-package/)
set -euo pipefail
cd "$(dirname "$0")/.."
repo=$PWD
# debian/control's build dependencies (with sudo for apt only, when some are missing).
bash scripts/bootstrap.sh run
out=${1:-$repo/build-package}
jobs=${ORVANE_JOBS:-$(nproc)}
version=$(dpkg-parsechangelog -S Version)

scratch=$(mktemp -d "${TMPDIR:-/tmp}/orvane-package.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
# The folder's name is the source package's, as dpkg-source expects.
src=$scratch/orvane-$version
mkdir -p "$src"
git ls-files -z --cached --others --exclude-standard |
  while IFS= read -r -d '' f; do [ -e "$f" ] && printf '%s\0' "$f"; done |
  tar -c --null -T - | tar -x -C "$src"

echo "package: dpkg-buildpackage -us -uc -b in $src ($jobs jobs)"
(cd "$src" && DEB_BUILD_OPTIONS="nocheck parallel=$jobs ${DEB_BUILD_OPTIONS:-}" \
  dpkg-buildpackage -us -uc -b >"$scratch/build.log" 2>&1) || {
  tail -n 60 "$scratch/build.log" >&2
  echo "package: dpkg-buildpackage failed (the end of its log is above)" >&2
  exit 1
}

mkdir -p "$out"
rm -f "$out"/orvane*_*.deb "$out"/orvane_*.changes "$out"/orvane_*.buildinfo "$out"/build.log
cp "$scratch"/*.deb "$scratch"/*.changes "$scratch"/*.buildinfo "$scratch"/build.log "$out"/
for deb in "$out"/*.deb; do
  echo "package: $deb"
done
dpkg-deb --field "$out/orvane_${version}_$(dpkg --print-architecture).deb" Package Version Depends
