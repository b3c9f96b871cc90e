#!/usr/bin/env bash
# The update's resuming (the signature check is bench/update_verify_bench.sh): a 1 GiB download
# from a loopback server that drops every connection after each 64 MiB of its body, by the
# program's downloader (3 connections) and by aria2c -x3 -s3 with its own retries, beside our
# downloader on the same server when it drops nothing (goals: the dropping run within 1.5x of the
# undisturbed one, and no slower than aria2c's dropping run).
# Every run's output is compared with the served file; a run that fails or times out is reported
# as failed, never as a figure. The contenders' order rotates from round to round.
#
# usage: bench/download_resume_bench.sh [rounds=3]
# env:   BUILD_DIR   build directory (default build/bench)
#        WORK_DIR    where the served file and the downloads go (default /tmp)
#        SIZE_MIB    size of the file (default 1024)
#        DROP_MIB    bytes per connection before each drop (default 64)
#        TIMEOUT_S   longest run (default 300)
set -euo pipefail

repo=$(cd "$(dirname "$0")/.." && pwd)
rounds=${1:-3}
build=${BUILD_DIR:-$repo/build/bench}
size_mib=${SIZE_MIB:-1024}
drop_mib=${DROP_MIB:-64}
limit=${TIMEOUT_S:-300}

missing=()
command -v aria2c >/dev/null || missing+=(aria2)
command -v python3 >/dev/null || missing+=(python3)
if ((${#missing[@]})); then
  apt-get update -qq
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${missing[@]}" >/dev/null
fi

cmake -S "$repo" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DZEDADE_BUILD_TESTS=OFF \
  -DZEDADE_BUILD_BENCH=ON >/dev/null
cmake --build "$build" -j2 --target zedade_download_bench >/dev/null
ours=$build/bench/zedade_download_bench

work=$(mktemp -d "${WORK_DIR:-/tmp}/zedade-resume-bench-XXXXXX")
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT
mkdir -p "$work/www" "$work/out"
file=$work/www/big.bin
head -c $((size_mib * 1024 * 1024)) /dev/urandom >"$file"
bytes=$((size_mib * 1024 * 1024))

# Starts a range server on the file and sets the variable named by $1 to its port (further
# arguments: its options). Not in a command substitution: its subshell would keep the server's pid
# from the clean-up, which then left the servers running (and holding this script's output open).
start_server() {
  local var=$1 portfile=$work/port.$RANDOM
  shift
  python3 "$repo/bench/range_server.py" "$file" "$@" >"$portfile" &
  pids+=($!)
  for _ in $(seq 100); do [[ -s $portfile ]] && break; sleep 0.05; done
  [[ -s $portfile ]] || { echo "the range server did not start ($*)" >&2; exit 1; }
  printf -v "$var" '%s' "$(cat "$portfile")"
}

now() { date +%s%N; }
mbps_of_ns() { awk -v b="$bytes" -v ns="$1" 'BEGIN { printf "%.0f", b / 1e6 / (ns / 1e9) }'; }
stats() { tr ' ' '\n' | grep . | sort -g | awk '{ v[NR] = $1 } END {
  if (NR == 0) { print "no successful round"; exit }
  m = (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2
  printf "min %s  median %s  max %s", v[1], m, v[NR] }'; }

start_server dropping --drop-every $((drop_mib * 1024 * 1024))
start_server steady

# Runs one contender; prints its MB/s, or nothing when it failed or its output differs.
run() {
  local name=$1 start stop out
  rm -rf "$work/out/"*
  start=$(now)
  case $name in
    ours-steady) timeout "$limit" "$ours" "http://127.0.0.1:$steady/big.bin" "$work/out/" 3 10240 >/dev/null 2>&1 || true ;;
    ours-dropping) timeout "$limit" "$ours" "http://127.0.0.1:$dropping/big.bin" "$work/out/" 3 10240 >/dev/null 2>&1 || true ;;
    aria2c-dropping)
      timeout "$limit" aria2c -q -x3 -s3 --max-tries=0 --allow-overwrite=true --auto-file-renaming=false \
        -d "$work/out" -o big.bin "http://127.0.0.1:$dropping/big.bin" >/dev/null 2>&1 || true ;;
  esac
  stop=$(now)
  out=$work/out/big.bin
  if [[ -f $out ]] && cmp -s "$out" "$file"; then mbps_of_ns $((stop - start)); fi
}

contenders=(ours-steady ours-dropping aria2c-dropping)
declare -A results failures
ratio_steady=
ratio_aria=
for round in $(seq "$rounds"); do
  declare -A this=()
  n=${#contenders[@]}
  for i in $(seq 0 $((n - 1))); do
    name=${contenders[$(((i + round) % n))]}
    figure=$(run "$name")
    if [[ -n $figure ]]; then
      results[$name]+="$figure "
      this[$name]=$figure
    else
      failures[$name]=$((${failures[$name]:-0} + 1))
    fi
  done
  # Ratios of times within the round, only where both runs succeeded.
  if [[ -n ${this[ours-dropping]:-} && -n ${this[ours-steady]:-} ]]; then
    ratio_steady+="$(awk -v d="${this[ours-dropping]}" -v s="${this[ours-steady]}" 'BEGIN { printf "%.2f", s / d }') "
  fi
  if [[ -n ${this[ours-dropping]:-} && -n ${this[aria2c-dropping]:-} ]]; then
    ratio_aria+="$(awk -v d="${this[ours-dropping]}" -v a="${this[aria2c-dropping]}" 'BEGIN { printf "%.2f", a / d }') "
  fi
  unset this
done

echo "Download of ${size_mib} MiB from a loopback range server, $rounds rounds (MB/s = 10^6 bytes/s);"
echo "the dropping server closes every connection after each ${drop_mib} MiB of its body"
for name in "${contenders[@]}"; do
  printf '  %-18s MB/s %s   failed rounds: %s\n' "$name" "$(stats <<<"${results[$name]:-}")" "${failures[$name]:-0}"
done
echo "  time of ours dropping / ours undisturbed, per round: $(stats <<<"$ratio_steady")  (goal <= 1.5)"
echo "  time of ours dropping / aria2c dropping, per round:  $(stats <<<"$ratio_aria")  (goal <= 1.0)"
