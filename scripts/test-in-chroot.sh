#!/usr/bin/env bash
# Builds and tests Zedade in a clean chroot of one Debian release, as a new user of that release
# would: the build dependencies from debian/control (apt-get build-dep ./), the `tests` preset
# built with -Werror and run headless, the lifecycle death test many times in a row, the source
# and binary packages with lintian (scripts/package.sh); then the .deb installed in a second clean
# chroot, where `zedade --version` must answer.
#
#   scripts/test-in-chroot.sh trixie|bookworm [base]
#
# As root, with mmdebstrap; the only network is Debian's archive. The chroot with every package
# the tests use is made once and kept in build/chroot/<release>/base, made anew when that package
# list changes; each run works on a throw-away overlay of it (build/chroot/<release>/run). `base`
# as second argument only makes the kept chroot. Logs and the .deb land in build/chroot/<release>/.
#   ZEDADE_DEATH_RUNS   runs of the death test in a row (50)
set -euo pipefail
cd "$(dirname "$0")/.."

usage() { echo "usage: $0 trixie|bookworm [base]" >&2; exit 2; }
release=${1:-}
case "$release" in trixie | bookworm) ;; *) usage ;; esac
step=${2:-all}
case "$step" in all | base) ;; *) usage ;; esac
[ "$(id -u)" -eq 0 ] || { echo "$0: run as root (mmdebstrap, chroot and mounts)" >&2; exit 2; }
command -v mmdebstrap >/dev/null || { echo "$0: needs mmdebstrap (apt-get install mmdebstrap)" >&2; exit 2; }

top=$(pwd)
dir=$top/build/chroot/$release
mkdir -p "$dir/out"
death_runs=${ZEDADE_DEATH_RUNS:-50}
started=$SECONDS
say() { echo "== $(date +%T) [$release, $((SECONDS - started)) s] $*"; }

# What the tests use is install-deps.sh's list; the compiler driver and ccache come on top.
eval "$(sed -n '/^packages=(/,/^)/p' scripts/install-deps.sh)"
packages+=(build-essential ccache)
key="$release ${packages[*]}"

if [ -d "$dir/base" ] && [ "$(cat "$dir/base.packages" 2>/dev/null)" = "$key" ]; then
  say "reusing the chroot in $dir/base"
else
  say "making the chroot $dir/base (mmdebstrap)"
  rm -rf "$dir/base" "$dir/base.new" "$dir/base.packages"
  # The package lists and the downloaded packages stay: build-dep reads the lists, and the second
  # chroot takes its packages from that cache.
  nice -n 10 mmdebstrap --mode=root --variant=apt --skip=cleanup/apt --skip=essential/unlink \
    --aptopt='Acquire::Languages "none"' --include="$(IFS=,; echo "${packages[*]}")" \
    "$release" "$dir/base.new" > "$dir/mmdebstrap.log" 2>&1 || {
    tail -n 30 "$dir/mmdebstrap.log"
    echo "$0: mmdebstrap failed; the whole log is $dir/mmdebstrap.log" >&2
    exit 1
  }
  mv "$dir/base.new" "$dir/base"
  echo "$key" > "$dir/base.packages"
  say "chroot made"
fi
[ "$step" = base ] && exit 0

# The run's chroot: an overlay on the kept one, with the source tree copied in.
run=$dir/run
root=$run/root
unmount() { mountpoint -q "$root" && umount -R "$root" || true; }
unmount
rm -rf "$run"
# The compiler cache: the machine's own when it has one (objects are keyed by compiler and input,
# so a release's compiler only ever hits its own), else one kept beside the chroots.
cache=$(ccache -k cache_dir 2>/dev/null || echo "$top/build/chroot/ccache")
mkdir -p "$run/upper" "$run/work" "$root" "$cache"
trap unmount EXIT
mount -t overlay overlay -o "lowerdir=$dir/base,upperdir=$run/upper,workdir=$run/work" "$root"
mount -t proc proc "$root/proc"
mount -t sysfs sys "$root/sys"
mount --rbind /dev "$root/dev"
mount --make-rslave "$root/dev"
mkdir -p "$root/ccache"
mount --bind "$cache" "$root/ccache"
cp /etc/resolv.conf "$root/etc/resolv.conf"
# Under /work, as the source trees that share the cache (paths below it are hashed relative).
mkdir -p "$root/work/zedade"
tar --exclude=./build --exclude=./.git --exclude=./out -cf - . | tar -xf - -C "$root/work/zedade"

say "building and testing inside (log: $dir/build.log)"
set +e
chroot "$root" /usr/bin/env -i HOME=/root PATH=/usr/sbin:/usr/bin:/sbin:/bin LANG=C.UTF-8 \
  DEBIAN_FRONTEND=noninteractive CCACHE_DIR=/ccache CCACHE_BASEDIR=/work CCACHE_NOHASHDIR=1 DEATH_RUNS="$death_runs" \
  bash -s > "$dir/build.log" 2>&1 <<'EOF'
set -uo pipefail
cd /work/zedade
say() { echo "== $(date +%T) $*"; }
failed=()
apt-get update -qq && apt-get build-dep -y -qq ./ || exit 1
bash scripts/install-deps.sh || exit 1

say "tests preset"
cmake --preset tests -DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_FLAGS=-Werror || exit 1
nice -n 10 cmake --build --preset tests -j2 -- -k 0 || exit 1
export QT_QPA_PLATFORM=offscreen QTWEBENGINE_DISABLE_SANDBOX=1
say "ctest"
nice -n 10 ctest --preset tests -j2 || failed+=(ctest)

say "death test, $DEATH_RUNS runs"
passed=0
for i in $(seq "$DEATH_RUNS"); do
  if timeout 300 build/tests/tests/app/lifecycle_test \
    --gtest_filter=LifecycleDeathTest.ClosingTheLastWindowEndsWithZero > /tmp/death.log 2>&1; then
    passed=$((passed + 1))
  else
    echo "death test run $i failed:"; tail -n 30 /tmp/death.log
  fi
done
echo "death test: $passed/$DEATH_RUNS passed"
[ "$passed" -eq "$DEATH_RUNS" ] || failed+=(death-test)

say "package"
ZEDADE_SKIP_DEPS=1 nice -n 10 bash scripts/package.sh || failed+=(package)
mkdir -p /out && cp build/package/*.deb /out/ 2>/dev/null
[ ${#failed[@]} -eq 0 ] || { echo "failed: ${failed[*]}"; exit 1; }
EOF
status=$?
set -e
grep -E '^== |tests passed|tests failed|death test:|^failed:' "$dir/build.log" || true
rm -f "$dir/out"/*.deb "$dir/out/version"
cp "$root"/out/*.deb "$dir/out/" 2>/dev/null || true
unmount
[ "$status" -eq 0 ] || echo "$0: the build or a test failed in the $release chroot; see $dir/build.log" >&2

# A package that was made is installed even when a test failed: one run tells all it can.
deb=$(ls "$dir"/out/zedade_*.deb 2>/dev/null || true)
[ -n "$deb" ] || { echo "$0: no package was made" >&2; exit 1; }
say "installing $(basename "$deb") in a second clean chroot"
nice -n 10 mmdebstrap --mode=root --variant=apt --aptopt='Acquire::Languages "none"' \
  --hook-dir=/usr/share/mmdebstrap/hooks/file-mirror-automount \
  --setup-hook='mkdir -p "$1"/var/cache/apt/archives' \
  --setup-hook="sync-in $dir/base/var/cache/apt/archives /var/cache/apt/archives" \
  --include="$deb" \
  --customize-hook='chroot "$1" zedade --version > "$1/tmp/version" 2>&1' \
  --customize-hook="copy-out /tmp/version $dir/out" \
  "$release" /dev/null > "$dir/install.log" 2>&1 || {
  tail -n 30 "$dir/install.log"
  echo "$0: installing the package failed; the whole log is $dir/install.log" >&2
  exit 1
}
echo "zedade --version in the second chroot: $(cat "$dir/out/version")"
[ "$status" -eq 0 ] || exit 1
say "done: every test passed, the package is lintian-clean and installs"
