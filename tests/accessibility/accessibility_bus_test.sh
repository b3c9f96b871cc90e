#!/usr/bin/env bash
# The program's accessible names as a screen reader gets them: the real program under Xvfb, on a
# session bus of its own with the accessibility bus, read by read_names.py through AT-SPI.
# Arguments: the program, the stand-in site. Evidence stays in the folder this prints.
set -euo pipefail
program=$1
standin=$2
here=$(cd "$(dirname "$0")" && pwd)
say() { echo "accessibility bus test: $*"; }

scratch=$(mktemp -d /tmp/zedade-a11y-XXXXXX)
pids=()
cleanup() {
  set +e
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null; done
  wait 2>/dev/null
}
trap cleanup EXIT

# A runtime folder and a configuration of its own: no other copy of the program is found, and the
# services point at the stand-in site.
export XDG_RUNTIME_DIR=$scratch/runtime XDG_CONFIG_HOME=$scratch/config
mkdir -m 700 "$XDG_RUNTIME_DIR"
mkdir -p "$XDG_CONFIG_HOME/zedade"
"$standin" --port 0 --write-config "$XDG_CONFIG_HOME/zedade/zedade.conf" > "$scratch/standin.log" 2>&1 &
pids+=($!)
for _ in $(seq 1 100); do grep -q "serving on" "$scratch/standin.log" && break; sleep 0.1; done

Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp -noreset 3> "$scratch/display" 2> "$scratch/xvfb.log" &
pids+=($!)
for _ in $(seq 1 100); do [ -s "$scratch/display" ] && break; sleep 0.1; done
export DISPLAY=":$(head -n 1 "$scratch/display")"
say "display $DISPLAY, evidence in $scratch"

# Everything that talks over the bus runs inside one session bus.
export PROGRAM=$program SCRATCH=$scratch HERE=$here
dbus-run-session -- bash -c '
  set -u
  QT_QPA_PLATFORM=xcb QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 "$PROGRAM" > "$SCRATCH/zedade.log" 2>&1 &
  zedade=$!
  # The start-up check finds the version up to date and says so in a box: answer it.
  box=""
  for _ in $(seq 1 240); do
    box=$(xdotool search --onlyvisible --name "^信息：$" 2>/dev/null | head -n 1)
    [ -n "$box" ] && break
    kill -0 $zedade 2>/dev/null || break
    sleep 0.25
  done
  [ -n "$box" ] || { echo "the up-to-date box did not appear"; cat "$SCRATCH/zedade.log"; kill $zedade; exit 1; }
  xdotool windowfocus --sync "$box" key Return
  /usr/bin/python3 "$HERE/read_names.py"
  code=$?
  kill $zedade 2>/dev/null
  wait $zedade 2>/dev/null
  exit $code
'
rm -rf "$scratch"
