#!/usr/bin/env bash
# Starts the real program many times against the stand-in site, the way the start-up benchmark does:
# each start on its own fresh X server (Xvfb), the up-to-date box answered (Return) as soon as it
# shows, the main window (986 pixels wide) waited for, then closed with Esc. A start counts as clean
# when the window showed and the program then ended by itself with exit code 0.
#
# Core files are kept: the core limit is lifted, and a core that a start leaves in the program's
# working folder (its executable's folder) is moved to OUT/core.<start>, beside that start's error
# output (OUT/start-<n>.err). Each start is bounded by TIMEOUT_S; a start that hangs is killed with
# SIGABRT, so that it leaves a core too.
#
# usage: tests/app/repeated_start.sh [starts=200]
# env:   BUILD_DIR    a configured and built tree (default build/tests); the program there is
#                     pointed at the stand-in site through a configuration file
#        PORT         the stand-in site's port (default 18201)
#        DISPLAY_NUM  the X display to run on (default 72)
#        TIMEOUT_S    time-out of one start (default 60)
#        OUT          where logs and cores go (default a new folder under /tmp, printed)
set -euo pipefail
repo=$(cd "$(dirname "$0")/../.." && pwd)
source "$repo/bench/lib/rounds.sh"
source "$repo/bench/lib/x11.sh"
starts=${1:-200}
build=${BUILD_DIR:-$repo/build/tests}
port=${PORT:-18201}
display=${DISPLAY_NUM:-72}
timeout_s=${TIMEOUT_S:-60}
out=${OUT:-$(mktemp -d /tmp/zedade-starts-XXXXXX)}
mkdir -p "$out"
export DISPLAY=:$display

for tool in Xvfb xdpyinfo xdotool curl; do
  command -v "$tool" >/dev/null || { echo "missing $tool (Debian: xvfb x11-utils xdotool curl)" >&2; exit 2; }
done
program=$build/src/app/zedade
standin=$build/tools/standin-site/zedade-standin
[[ -x $program && -x $standin ]] || { echo "build $build first (zedade and zedade-standin)" >&2; exit 2; }
program_dir=$(dirname "$program")
[ "$(id -u)" -eq 0 ] && export QTWEBENGINE_DISABLE_SANDBOX=1
export QT_QPA_PLATFORM=xcb
ulimit -c unlimited

export XDG_CONFIG_HOME=$out/config
mkdir -p "$XDG_CONFIG_HOME/zedade"
app_pid=
stop_app() {
  if [[ -n $app_pid ]]; then
    kill "$app_pid" 2>/dev/null || true
    wait "$app_pid" 2>/dev/null || true
  fi
  app_pid=
}
trap 'stop_app; xvfb_stop; standin_stop' EXIT

"$standin" --port "$port" --write-config "$XDG_CONFIG_HOME/zedade/zedade.conf" >"$out/standin.log" 2>&1 &
STANDIN_PID=$!
wait_for 20 "$STANDIN_PID" curl -fsS -o /dev/null "http://127.0.0.1:$port/announcement.html" ||
  { echo "the stand-in site did not answer on port $port (taken?)" >&2; exit 1; }

# One start; prints why it was not clean on stderr and fails then.
start_once() {
  local n=$1 shown= deadline w WIDTH status
  xvfb_start "$display" || { echo "X server did not start on :$display" >&2; return 1; }
  rm -f "$program_dir/core"
  "$program" >/dev/null 2>"$out/start-$n.err" &
  app_pid=$!
  deadline=$((SECONDS + timeout_s))
  while [[ -z $shown ]]; do
    if ((SECONDS >= deadline)); then
      kill -ABRT "$app_pid" 2>/dev/null || true
      echo "not shown within ${timeout_s} s (aborted for its core)" >&2
      return 1
    fi
    if ! kill -0 "$app_pid" 2>/dev/null; then
      status=0
      wait "$app_pid" || status=$?
      app_pid=
      echo "ended before its window showed: $(describe_status "$status")" >&2
      return 1
    fi
    for w in $(xdotool search --onlyvisible --pid "$app_pid" 2>/dev/null); do
      WIDTH=0
      eval "$(xdotool getwindowgeometry --shell "$w" 2>/dev/null | grep '^WIDTH=')" || true
      if [[ ${WIDTH:-0} == 986 ]]; then
        shown=$w
      elif ((${WIDTH:-0} > 50)); then
        xdotool windowfocus --sync "$w" key Return 2>/dev/null || true  # the up-to-date box
      fi
    done
    sleep 0.02
  done
  xdotool windowfocus --sync "$shown" key Escape 2>/dev/null || true
  deadline=$((SECONDS + 20))
  while kill -0 "$app_pid" 2>/dev/null; do
    if ((SECONDS >= deadline)); then
      kill -ABRT "$app_pid" 2>/dev/null || true
      echo "still running 20 s after Esc (aborted for its core)" >&2
      return 1
    fi
    sleep 0.05
  done
  status=0
  wait "$app_pid" || status=$?
  app_pid=
  ((status == 0)) || { echo "ended after Esc: $(describe_status "$status")" >&2; return 1; }
}

describe_status() {
  if (($1 > 128)); then echo "signal $(kill -l $(($1 - 128))) ($1)"; else echo "exit code $1"; fi
}

clean=0
failed=0
for n in $(seq "$starts"); do
  if start_once "$n" 2>"$out/start-$n.why"; then
    clean=$((clean + 1))
    rm -f "$out/start-$n.why" "$out/start-$n.err"
  else
    stop_app
    failed=$((failed + 1))
    [[ -f $program_dir/core ]] && mv "$program_dir/core" "$out/core.$n"
    core_note=
    [[ -f $out/core.$n ]] && core_note=" (core: $out/core.$n)"
    echo "start $n: $(cat "$out/start-$n.why")$core_note"
  fi
  stop_app
  xvfb_stop
done
echo "$clean of $starts starts clean, $failed not (logs and cores in $out)"
((failed == 0))
