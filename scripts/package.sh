#!/usr/bin/env bash
# Builds Orvane's Debian package from a Release build in build-package/ and
# prints its path. Install it with: sudo apt install ./build-package/orvane_*.deb
# The build uses Debian's hardening flags from dpkg-buildflags (fortified
# functions, stack protector, read-only relocations bound at start).
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=${ORVANE_JOBS:-$(nproc)}
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
cppflags=$(dpkg-buildflags --get CPPFLAGS)
cflags=$(dpkg-buildflags --get CFLAGS)
cxxflags=$(dpkg-buildflags --get CXXFLAGS)
ldflags=$(dpkg-buildflags --get LDFLAGS)
# Given on every run: CMake reads CFLAGS and friends only when a tree is new.
cmake -S . -B build-package -G Ninja -DCMAKE_BUILD_TYPE=Release -DORVANE_TESTS=OFF \
  -DORVANE_BENCH=OFF -DCMAKE_INSTALL_PREFIX=/usr \
  -DCMAKE_C_FLAGS="$cppflags $cflags" -DCMAKE_CXX_FLAGS="$cppflags $cxxflags" \
  -DCMAKE_EXE_LINKER_FLAGS="$ldflags" -DCMAKE_SHARED_LINKER_FLAGS="$ldflags" >/dev/null
cmake --build build-package -j "$jobs"
rm -f build-package/orvane_*.deb
(cd build-package && cpack -G DEB >/dev/null)
deb=$(ls build-package/orvane_*.deb)
echo "package: $deb"
dpkg-deb --field "$deb" Package Version Depends
