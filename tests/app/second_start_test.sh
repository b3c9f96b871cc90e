#!/usr/bin/env bash
# The real program under Xvfb, started twice: the second start ends with 0 and leaves the first
# running; after the first is killed (its socket file stays behind), a new start runs as usual and
# takes the socket over. A start beside a stopped copy says so in a box and ends with an error,
# leaving the stopped copy's socket alone; of two starts at the same moment one runs and the other
# raises it.
# Arguments: the program, the stand-in site.
set -euo pipefail
program=$1
standin=$2
say() { echo "second start test: $*"; }
fail() { say "FAILED: $*" >&2; exit 1; }

scratch=$(mktemp -d /tmp/zedade-second-start-XXXXXX)
pids=()
cleanup() {
  set +e
  for pid in "${pids[@]}"; do kill -9 "$pid" 2>/dev/null; done
  wait 2>/dev/null
  rm -rf "$scratch"
}
trap cleanup EXIT

# A runtime folder and configuration of its own: copies of other tests never meet this one.
export XDG_RUNTIME_DIR=$scratch/runtime XDG_CONFIG_HOME=$scratch/config QT_QPA_PLATFORM=xcb
mkdir -m 700 "$XDG_RUNTIME_DIR"
mkdir -p "$XDG_CONFIG_HOME/zedade"
"$standin" --port 0 --write-config "$XDG_CONFIG_HOME/zedade/zedade.conf" > "$scratch/standin.log" 2>&1 &
pids+=($!)
Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp -noreset 3> "$scratch/display" 2> /dev/null &
pids+=($!)
for _ in $(seq 1 100); do [ -s "$scratch/display" ] && grep -q "serving on" "$scratch/standin.log" && break; sleep 0.1; done
export DISPLAY=":$(head -n 1 "$scratch/display")"

# Starts a copy in the background; sets $started to its process id once its up-to-date box shows.
start_copy() {
  "$program" > "$scratch/copy$1.log" 2>&1 &
  started=$!
  pids+=($started)
  for _ in $(seq 1 240); do
    [ -n "$(xdotool search --onlyvisible --pid "$started" --name "^信息：$" 2>/dev/null)" ] && return 0
    kill -0 "$started" 2>/dev/null || { cat "$scratch/copy$1.log"; fail "copy $1 ended before its window showed"; }
    sleep 0.25
  done
  fail "copy $1 showed no window"
}

start_copy 1
first=$started
set +e
timeout 60 "$program" > "$scratch/second.log" 2>&1
code=$?
set -e
[ "$code" -eq 0 ] || { cat "$scratch/second.log"; fail "the second start ended with $code"; }
kill -0 "$first" 2>/dev/null || fail "the first copy ended on the second start"
say "the second start ended with 0; the first runs on"

kill -9 "$first"
wait "$first" 2>/dev/null || true
socket=$(ls "$XDG_RUNTIME_DIR"/zedade-*.socket 2>/dev/null || true)
[ -S "$socket" ] || fail "the killed copy left no socket file behind (nothing to test)"
start_copy 3
third=$started
# The new copy took the socket over: a start after it finds it and ends.
set +e
timeout 60 "$program" > "$scratch/fourth.log" 2>&1
code=$?
set -e
[ "$code" -eq 0 ] || { cat "$scratch/fourth.log"; fail "a start after the new copy ended with $code"; }
kill -0 "$third" 2>/dev/null || fail "the new copy ended on the start after it"
say "a new start runs in spite of the killed copy's socket $(basename "$socket"), and answers the next start"

# A stopped copy holds its lock: a start waits for its answer, shows its box and ends with an error,
# and the stopped copy keeps its socket.
inode() { stat -c %i "$socket"; }
socket_before=$(inode)
kill -STOP "$third"
"$program" > "$scratch/beside-stopped.log" 2>&1 &
beside=$!
pids+=($beside)
box=
for _ in $(seq 1 240); do
  box=$(xdotool search --onlyvisible --pid "$beside" --name "^Zedade$" 2>/dev/null | head -n 1 || true)
  [ -n "$box" ] && break
  kill -0 "$beside" 2>/dev/null || break
  sleep 0.25
done
[ -n "$box" ] || { cat "$scratch/beside-stopped.log"; fail "a start beside a stopped copy showed no box"; }
for _ in $(seq 1 120); do
  kill -0 "$beside" 2>/dev/null || break
  xdotool windowfocus --sync "$box" key Return 2>/dev/null || true
  sleep 0.25
done
kill -0 "$beside" 2>/dev/null && { cat "$scratch/beside-stopped.log"; fail "a start beside a stopped copy runs as a second copy"; }
set +e
wait "$beside"
code=$?
set -e
[ "$code" -ne 0 ] || fail "a start beside a stopped copy ended with 0"
grep -q "Zedade 已经在运行，但没有响应" "$scratch/beside-stopped.log" ||
  { cat "$scratch/beside-stopped.log"; fail "a start beside a stopped copy did not say why it ended"; }
[ "$(inode)" = "$socket_before" ] || fail "a start beside a stopped copy replaced its socket"
kill -CONT "$third"
set +e
timeout 60 "$program" > "$scratch/after-continue.log" 2>&1
code=$?
set -e
[ "$code" -eq 0 ] || { cat "$scratch/after-continue.log"; fail "a start after the copy went on ended with $code"; }
say "a start beside a stopped copy said so and ended with $code; the copy kept its socket and answers once it goes on"

# Two starts at the same moment: exactly one ends (with 0), the other runs.
kill -9 "$third"
wait "$third" 2>/dev/null || true
"$program" > "$scratch/twin-a.log" 2>&1 &
twin_a=$!
"$program" > "$scratch/twin-b.log" 2>&1 &
twin_b=$!
pids+=($twin_a $twin_b)
ended=
for _ in $(seq 1 240); do
  kill -0 "$twin_a" 2>/dev/null || { ended=$twin_a; runs=$twin_b; break; }
  kill -0 "$twin_b" 2>/dev/null || { ended=$twin_b; runs=$twin_a; break; }
  sleep 0.25
done
[ -n "$ended" ] || fail "both of two starts at the same moment run"
set +e
wait "$ended"
code=$?
set -e
[ "$code" -eq 0 ] || { cat "$scratch"/twin-*.log; fail "of two starts at the same moment, the one that ended did so with $code"; }
for _ in $(seq 1 240); do
  [ -n "$(xdotool search --onlyvisible --pid "$runs" --name "^信息：$" 2>/dev/null)" ] && break
  kill -0 "$runs" 2>/dev/null || fail "of two starts at the same moment, neither runs"
  sleep 0.25
done
kill -0 "$runs" 2>/dev/null || fail "of two starts at the same moment, neither runs"
say "of two starts at the same moment one ended with 0 and the other runs"
