#!/usr/bin/env bash
# The real program under Xvfb, started twice: the second start ends with 0 and leaves the first
# running; after the first is killed (its socket file stays behind), a new start runs as usual and
# takes the socket over.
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
