# Rounds, rotation, checks and per-round ratios for the benchmark scripts (source it; bash 4+).
#
#   rounds_rotate ROUND NAME...        the names, rotated by ROUND (1-based), one a line: each
#                                      contender goes first in turn
#   rounds_record ROUND NAME VALUE     a contender's figure in a round
#   rounds_fail ROUND NAME REASON      the round failed for that contender: it shows as failed and
#                                      takes no part in any ratio or median
#   rounds_report UNIT BASE NAME...    each contender's figure per round, its min/median/max, and
#                                      per round the ratio NAME / BASE over the rounds in which both
#                                      succeeded, as min/median/max
#   rounds_ratios BASE NAME...         only the per-round ratios NAME / BASE (min/median/max)
#   rounds_failed_count                the rounds marked failed so far
#   settle_files                       flushes writeback (sync), so that no earlier round's dirty
#                                      pages are written back during the next; with
#                                      BENCH_DROP_CACHES=1 (and root) it also empties the page cache,
#                                      which slows everything else on the machine
#   wait_for TIMEOUT_S PID CHECK...    polls CHECK until it succeeds; fails when PID has ended
#                                      (give 0 for no process) or when TIMEOUT_S has passed
#   check_file PATH BYTES SHA256       fails, saying why, unless PATH has exactly that size and hash
#   run_limited TIMEOUT_S CMD...       CMD under a time-out (killed after a grace period)

declare -gA _rounds_value=() _rounds_failure=()
declare -ga _rounds_names=()
_rounds_max=0

_rounds_note_name() {
  local n
  for n in "${_rounds_names[@]}"; do [[ $n == "$1" ]] && return; done
  _rounds_names+=("$1")
}

rounds_rotate() {
  local round=$1; shift
  local -a names=("$@")
  local count=${#names[@]} i
  for ((i = 0; i < count; i++)); do echo "${names[$(((i + round - 1) % count))]}"; done
}

rounds_record() {
  _rounds_note_name "$2"
  _rounds_value[$2:$1]=$3
  (($1 > _rounds_max)) && _rounds_max=$1
  return 0
}

rounds_fail() {
  _rounds_note_name "$2"
  _rounds_failure[$2:$1]=$3
  (($1 > _rounds_max)) && _rounds_max=$1
  echo "round $1: $2 FAILED: $3" >&2
  return 0
}

rounds_failed_count() { echo "${#_rounds_failure[@]}"; }

# min, median and max of the numbers on stdin; "-" when there are none.
_rounds_spread() {
  sort -g | awk '{ v[NR] = $1 }
    END {
      if (NR == 0) { print "-"; exit }
      m = (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2
      printf "min %.4g  median %.4g  max %.4g  (%d rounds)\n", v[1], m, v[NR], NR
    }'
}

rounds_report() {
  local unit=$1 base=$2; shift 2
  local -a names=("$@")
  local name round cells value
  ((${#names[@]})) || names=("${_rounds_names[@]}")
  printf '%-34s' "per round ($unit)"
  for ((round = 1; round <= _rounds_max; round++)); do printf ' %10s' "#$round"; done
  echo
  for name in "$base" "${names[@]}"; do
    [[ $name == "$base" && " ${names[*]} " == *" $base "* ]] && continue
    printf '%-34s' "$name"
    for ((round = 1; round <= _rounds_max; round++)); do
      if [[ -n ${_rounds_failure[$name:$round]:-} ]]; then
        printf ' %10s' FAILED
      else
        printf ' %10s' "${_rounds_value[$name:$round]:--}"
      fi
    done
    echo
  done
  echo
  for name in "$base" "${names[@]}"; do
    [[ $name == "$base" && " ${names[*]} " == *" $base "* ]] && continue
    cells=$(for ((round = 1; round <= _rounds_max; round++)); do
      [[ -n ${_rounds_failure[$name:$round]:-} ]] && continue
      value=${_rounds_value[$name:$round]:-}
      [[ -n $value ]] && echo "$value"
    done | _rounds_spread)
    printf '%-34s %s\n' "$name ($unit)" "$cells"
  done
  echo
  rounds_ratios "$base" "${names[@]}"
  local failed=${#_rounds_failure[@]}
  ((failed)) && echo "$failed contender-rounds FAILED and are left out of every figure above"
  return 0
}

rounds_ratios() {
  local base=$1; shift
  local name round cells
  for name in "$@"; do
    [[ $name == "$base" ]] && continue
    cells=$(for ((round = 1; round <= _rounds_max; round++)); do
      [[ -n ${_rounds_failure[$name:$round]:-} || -n ${_rounds_failure[$base:$round]:-} ]] && continue
      local a=${_rounds_value[$name:$round]:-} b=${_rounds_value[$base:$round]:-}
      [[ -n $a && -n $b ]] && awk -v a="$a" -v b="$b" 'BEGIN { if (b != 0) printf "%.6g\n", a / b }'
    done | _rounds_spread)
    printf '%-34s %s\n' "$name / $base" "$cells"
  done
}

settle_files() {
  sync
  if [[ ${BENCH_DROP_CACHES:-0} == 1 && -w /proc/sys/vm/drop_caches ]]; then
    echo 3 >/proc/sys/vm/drop_caches 2>/dev/null || true
  fi
}

wait_for() {
  local timeout=$1 pid=$2; shift 2
  local deadline=$((SECONDS + timeout))
  until "$@" >/dev/null 2>&1; do
    if [[ $pid != 0 ]] && ! kill -0 "$pid" 2>/dev/null; then
      echo "wait_for: process $pid ended while waiting for: $*" >&2
      return 1
    fi
    if ((SECONDS >= deadline)); then
      echo "wait_for: no success within ${timeout} s: $*" >&2
      return 1
    fi
    sleep 0.02
  done
}

check_file() {
  local path=$1 bytes=$2 sha=$3 actual
  [[ -f $path ]] || { echo "missing: $path" >&2; return 1; }
  actual=$(stat -c %s "$path")
  [[ $actual == "$bytes" ]] || { echo "$path: $actual bytes, expected $bytes" >&2; return 1; }
  actual=$(sha256sum "$path" | cut -d' ' -f1)
  [[ $actual == "$sha" ]] || { echo "$path: sha256 $actual, expected $sha" >&2; return 1; }
}

run_limited() {
  local timeout=$1; shift
  timeout --kill-after=5 "$timeout" "$@"
}
