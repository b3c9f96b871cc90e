#!/usr/bin/env bash
# Builds the Debian package zedade_<version>_amd64.deb (Release, the configured outside hosts),
# checks it with lintian, and prints its path on the last line.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh
cmake --preset default > build-package-configure.log 2>&1 || { cat build-package-configure.log; exit 1; }
rm -f build-package-configure.log
cmake --build --preset default -j2
(cd build/default && cpack -G DEB > cpack.log 2>&1) || { cat build/default/cpack.log; exit 1; }

version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' build/default/CMakeCache.txt)
deb="$(pwd)/build/default/zedade_${version}_$(dpkg --print-architecture).deb"
[ -f "$deb" ] || { echo "package.sh: $deb was not made" >&2; exit 1; }

# An error of lintian fails the package; its warnings are shown.
lintian --fail-on error "$deb" >&2
echo "$deb"
