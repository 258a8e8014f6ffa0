#!/usr/bin/env bash
# Builds Orvane's Debian package from a Release build in build-package/ and
# prints its path. Install it with: sudo apt install ./build-package/orvane_*.deb
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=${ORVANE_JOBS:-$(nproc)}
cmake -S . -B build-package -G Ninja -DCMAKE_BUILD_TYPE=Release -DORVANE_TESTS=OFF \
  -DORVANE_BENCH=OFF -DCMAKE_INSTALL_PREFIX=/usr >/dev/null
cmake --build build-package -j "$jobs"
rm -f build-package/orvane_*.deb
(cd build-package && cpack -G DEB >/dev/null)
deb=$(ls build-package/orvane_*.deb)
echo "package: $deb"
dpkg-deb --field "$deb" Package Version Depends
