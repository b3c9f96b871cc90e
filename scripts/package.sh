#!/usr/bin/env bash
# Builds the Debian source and binary packages from debian/ (dpkg-buildpackage on a copy of the
# source tree in build/package/, so the working tree stays clean), checks them with lintian, and
# prints the binary package's path on the last line.
#
# ZEDADE_CMAKE_OPTIONS passes CMake options on to the build, e.g. a release's outside hosts:
#   ZEDADE_CMAKE_OPTIONS="-DZEDADE_ANNOUNCEMENT_URL=https://… -DZEDADE_UPDATE_PUBLIC_KEY=…" scripts/package.sh
set -euo pipefail
cd "$(dirname "$0")/.."

[ "${ZEDADE_SKIP_DEPS:-}" = 1 ] || bash scripts/install-deps.sh

# The package carries the program's own version: the changelog's top entry must name it.
version=$(sed -n 's/^project(Zedade VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
changelog_version=$(dpkg-parsechangelog -l debian/changelog -S Version)
if [ "$version" != "$changelog_version" ]; then
  echo "package.sh: debian/changelog is at $changelog_version, the program at $version; add a changelog entry" >&2
  exit 1
fi

out="$(pwd)/build/package"
src="$out/zedade-$version"
rm -rf "$out"
mkdir -p "$src"
tar --exclude=./build --exclude=./.git --exclude=./out -cf - . | tar -xf - -C "$src"

(cd "$src" && dpkg-buildpackage -us -uc -j2) > "$out/build.log" 2>&1 || {
  tail -n 60 "$out/build.log"
  echo "package.sh: dpkg-buildpackage failed; the whole log is $out/build.log" >&2
  exit 1
}

arch=$(dpkg --print-architecture)
deb="$out/zedade_${version}_${arch}.deb"
[ -f "$deb" ] || { echo "package.sh: $deb was not made" >&2; exit 1; }

# The source and the binary package, as the changes file lists them: any error or warning fails.
lintian --fail-on error,warning "$out/zedade_${version}_${arch}.changes" >&2
echo "$deb"
