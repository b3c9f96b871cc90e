#!/usr/bin/env bash
# The update's signature check on a 1 GiB file: our check (BLAKE2b-512 read through a descriptor in
# blocks, then Ed25519), beside `minisign -V` and `b2sum` on the same file. Goals: time at most 1.1x
# minisign's, peak memory independent of the file's size (shown for two sizes).
# Each run's verdict is checked (ours and minisign must accept the file and refuse a changed copy
# once before the rounds; b2sum's sum must match); a failed or timed-out run is reported as FAILED
# and left out of every figure. The file sits in the page cache (one uncounted run of each first),
# and the contenders' order rotates from round to round.
#
# usage: bench/update_verify_bench.sh [rounds=5]
# env:   BUILD_DIR   build directory (default build/bench)
#        WORK_DIR    where the file goes (default /tmp)
#        SIZE_MIB    size of the file (default 1024); the memory is also measured on a 64 MiB file
#        TIMEOUT_S   longest run (default 120)
set -euo pipefail

repo=$(cd "$(dirname "$0")/.." && pwd)
source "$repo/bench/lib/rounds.sh"
rounds=${1:-5}
build=${BUILD_DIR:-$repo/build/bench}
size_mib=${SIZE_MIB:-1024}
limit=${TIMEOUT_S:-120}

missing=()
command -v minisign >/dev/null || missing+=(minisign)
[[ -x /usr/bin/time ]] || missing+=(time)
if ((${#missing[@]})); then
  apt-get update -qq
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${missing[@]}" >/dev/null
fi

cmake -S "$repo" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DZEDADE_BUILD_TESTS=OFF \
  -DZEDADE_BUILD_BENCH=ON >/dev/null
cmake --build "$build" -j2 --target zedade_update_verify_bench >/dev/null
ours=$build/bench/zedade_update_verify_bench

work=$(mktemp -d "${WORK_DIR:-/tmp}/zedade-verify-bench-XXXXXX")
trap 'rm -rf "$work"' EXIT
keys=$repo/tools/standin-site/test-keys
public=$(sed -n 2p "$keys/update-test.pub")
version=1.3

# A file of SIZE MiB and its signature, made with the minisign command as a release is.
make_file() {
  local path=$1 mib=$2
  head -c $((mib * 1024 * 1024)) /dev/urandom >"$path"
  minisign -S -s "$keys/update-test.key" -m "$path" -t "zedade-update $version" </dev/null >/dev/null
}
file=$work/update.bin
make_file "$file" "$size_mib"
small=$work/small.bin
make_file "$small" 64
sum=$(b2sum "$file" | cut -d' ' -f1)

# Runs a contender on PATH under /usr/bin/time; prints "SECONDS PEAK_KIB", or fails when its verdict
# is wrong.
run() {
  local name=$1 path=$2 out=$work/out.txt times=$work/time.txt
  case $name in
    ours) run_limited "$limit" /usr/bin/time -f '%e %M' -o "$times" "$ours" "$public" "$path" "$path.minisig" "$version" >"$out" 2>&1 || true
      grep -qx valid "$out" || { echo "ours: $(cat "$out")" >&2; return 1; } ;;
    minisign) run_limited "$limit" /usr/bin/time -f '%e %M' -o "$times" minisign -V -p "$keys/update-test.pub" -m "$path" >"$out" 2>&1 || true
      grep -q "Trusted comment: zedade-update $version" "$out" || { echo "minisign: $(cat "$out")" >&2; return 1; } ;;
    b2sum) run_limited "$limit" /usr/bin/time -f '%e %M' -o "$times" b2sum "$path" >"$out" 2>&1 || true
      [[ $path != "$file" ]] || [[ $(cut -d' ' -f1 "$out") == "$sum" ]] || { echo "b2sum: $(cat "$out")" >&2; return 1; } ;;
  esac
  tail -1 "$times"
}

# Both checks must refuse a copy with one byte changed.
cp "$small" "$work/changed.bin"
cp "$small.minisig" "$work/changed.bin.minisig"
printf 'x' | dd of="$work/changed.bin" bs=1 seek=$((32 * 1024 * 1024)) conv=notrunc status=none
if "$ours" "$public" "$work/changed.bin" "$work/changed.bin.minisig" "$version" >/dev/null; then
  echo "our check accepted a changed file" >&2; exit 1
fi
if minisign -V -p "$keys/update-test.pub" -m "$work/changed.bin" >/dev/null 2>&1; then
  echo "minisign accepted a changed file" >&2; exit 1
fi

contenders=(ours minisign b2sum)
declare -A peak_small peak_big
for name in "${contenders[@]}"; do
  run "$name" "$file" >/dev/null  # uncounted: the file into the page cache
  figures=$(run "$name" "$small") && peak_small[$name]=${figures#* }
done
for round in $(seq "$rounds"); do
  while read -r name; do
    if figures=$(run "$name" "$file"); then
      rounds_record "$round" "$name" "${figures% *}"
      peak_big[$name]=${figures#* }
    else
      rounds_fail "$round" "$name" "wrong verdict or timed out"
    fi
  done < <(rounds_rotate "$round" "${contenders[@]}")
done

echo "Verification of a ${size_mib} MiB update file (in the page cache), $rounds rounds, interleaved"
rounds_report s minisign ours b2sum
echo
echo "peak resident memory (KiB):  64 MiB file   ${size_mib} MiB file"
for name in "${contenders[@]}"; do
  printf '  %-10s %22s %16s\n' "$name" "${peak_small[$name]:-FAILED}" "${peak_big[$name]:-FAILED}"
done
echo "goals: ours / minisign <= 1.1 per round; the peak the same for both sizes"
