#!/usr/bin/env bash
# Downloads one file from a loopback nginx with curl (one connection), aria2c -x3 -s3 and the
# program's downloader with the update's settings (three connections, a receive block of 10240
# bytes, which the downloader reads as 100 KiB without a speed limit) and with one connection, in a
# rotated order each round. Every download is checked for its size and SHA-256 after the clock
# stops; an HTTP error, a time-out or a wrong file fails that contender's round, which is then
# shown as FAILED and left out of every figure. Before each download, dirty pages are written back
# and the served file is read into the page cache, so every contender starts from the same state.
# Prints MB/s per round, and per round the ratios to curl and to aria2c (min/median/max), the time
# of the downloader's final sync (its file is on the disk before it gets its name: durable; curl's
# and aria2c's are not), and the downloader's peak memory for the big file and for a 64 MiB one.
#
# usage: bench/download_bench.sh [rounds=5]
# env:   BUILD_DIR  build directory for the benchmark program (default build/bench)
#        WORK_DIR   where the served file and the downloads go (default /tmp)
#        SIZE_MIB   size of the big file (default 1024)
#        PORT       nginx's loopback port (default: a free one)
#        TIMEOUT_S  time-out of one download in seconds (default 300)
set -euo pipefail

repo=$(cd "$(dirname "$0")/.." && pwd)
source "$repo/bench/lib/rounds.sh"
source "$repo/bench/lib/nginx.sh"
rounds=${1:-5}
build=${BUILD_DIR:-$repo/build/bench}
size_mib=${SIZE_MIB:-1024}
timeout_s=${TIMEOUT_S:-300}
((rounds >= 1)) || { echo "rounds must be at least 1" >&2; exit 2; }

for tool in curl aria2c nginx sha256sum; do
  command -v "$tool" >/dev/null || { echo "missing $tool (Debian: apt-get install curl aria2 nginx-light)" >&2; exit 2; }
done

cmake -S "$repo" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DZEDADE_BUILD_TESTS=OFF \
  -DZEDADE_BUILD_BENCH=ON >/dev/null
cmake --build "$build" -j2 --target zedade_download_bench >/dev/null
ours=$build/bench/zedade_download_bench

work=$(mktemp -d "${WORK_DIR:-/tmp}/zedade-download-bench-XXXXXX")
chmod 755 "$work"  # nginx's workers may run as another user
cleanup() { nginx_stop; rm -rf "$work"; }
trap cleanup EXIT
mkdir -p "$work/www" "$work/out"
head -c $((size_mib * 1024 * 1024)) /dev/urandom >"$work/www/big.bin"
head -c $((64 * 1024 * 1024)) /dev/urandom >"$work/www/small.bin"
chmod 644 "$work/www/"*.bin
bytes=$(stat -c %s "$work/www/big.bin")
sha=$(sha256sum "$work/www/big.bin" | cut -d' ' -f1)
small_bytes=$(stat -c %s "$work/www/small.bin")
small_sha=$(sha256sum "$work/www/small.bin" | cut -d' ' -f1)

nginx_start "$work" "$work/www" "${PORT:-0}"
url=http://127.0.0.1:$NGINX_PORT/big.bin

now() { date +%s%N; }
mbps() { awk -v b="$bytes" -v ns="$1" 'BEGIN { printf "%.0f", b / 1e6 / (ns / 1e9) }'; }

# The same state before every download: no dirty pages waiting, the served file in the page cache.
prepare() {
  rm -rf "$work/out" && mkdir -p "$work/out"
  settle_files
  cat "$work/www/big.bin" >/dev/null
}

# One download by one contender; prints the nanoseconds it took, or fails saying why.
download() {
  local name=$1 out start stop line=
  case $name in
    curl)
      out=$work/out/curl.bin
      start=$(now)
      run_limited "$timeout_s" curl -f -s -S -o "$out" "$url" || return 1
      stop=$(now) ;;
    aria2c)
      out=$work/out/aria2c.bin
      start=$(now)
      run_limited "$timeout_s" aria2c -q -x3 -s3 --allow-overwrite=true --auto-file-renaming=false \
        -d "$work/out" -o aria2c.bin "$url" || return 1
      stop=$(now) ;;
    ours | ours1)
      out=$work/out/big.bin
      local connections=3
      [[ $name == ours1 ]] && connections=1
      start=$(now)
      line=$(run_limited "$timeout_s" "$ours" "$url" "$work/out/" "$connections" 10240) || return 1
      stop=$(now)
      [[ $line == *complete=1* ]] || { echo "not complete: $line" >&2; return 1; }
      ;;
  esac
  check_file "$out" "$bytes" "$sha" || return 1
  if [[ $name == ours ]]; then sed -n 's/.*peak_rss_kib=\([0-9]*\).*/\1/p' <<<"$line" >>"$work/ours-rss"; fi
  if [[ $name == ours* ]]; then sed -n 's/.*final_sync_ms=\([0-9.]*\).*/\1/p' <<<"$line" >>"$work/$name-sync"; fi
  echo $((stop - start))
}

# One download before the rounds, not counted: the first download after the files are made ran
# at about half the speed of later ones, and it always fell to the same contender.
prepare
download curl >/dev/null 2>"$work/error" || { echo "warm-up download failed: $(cat "$work/error")" >&2; exit 1; }

contenders=(curl aria2c ours ours1)
for round in $(seq "$rounds"); do
  for name in $(rounds_rotate "$round" "${contenders[@]}"); do
    prepare
    if ns=$(download "$name" 2>"$work/error"); then
      rounds_record "$round" "$name" "$(mbps "$ns")"
      printf 'round %d  %-9s %6s MB/s (size and SHA-256 checked)\n' "$round" "$name" "$(mbps "$ns")"
    else
      rounds_fail "$round" "$name" "$(tr '\n' ' ' <"$work/error")"
    fi
  done
done

prepare
small_rss=FAILED
if line=$(run_limited "$timeout_s" "$ours" "http://127.0.0.1:$NGINX_PORT/small.bin" "$work/out/" 3 10240) &&
  check_file "$work/out/small.bin" "$small_bytes" "$small_sha"; then
  small_rss="$(sed -n 's/.*peak_rss_kib=\([0-9]*\).*/\1/p' <<<"$line") KiB"
fi

echo
echo "Download of ${size_mib} MiB from nginx on 127.0.0.1:$NGINX_PORT, $rounds rounds in rotated order (MB/s = 10^6 bytes/s)"
echo "  ours: the downloader with the update's settings (3 connections, receive block 10240); ours1: 1 connection"
rounds_report MB/s curl aria2c ours ours1
rounds_ratios aria2c ours ours1
echo "  ours is durable (synced to the disk before the rename); curl and aria2c are not"
for name in ours ours1; do
  printf '%-34s %s\n' "$name final sync (ms)" "$([[ -s $work/$name-sync ]] && _rounds_spread <"$work/$name-sync" || echo -)"
done
peak=FAILED
[[ -s $work/ours-rss ]] && peak="$(sort -n "$work/ours-rss" | tail -1) KiB"
echo "ours peak RSS: ${size_mib} MiB file $peak; 64 MiB file $small_rss"
(($(rounds_failed_count) == 0))
