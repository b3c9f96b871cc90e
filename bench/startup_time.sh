#!/usr/bin/env bash
# Start-up of the real program beside a bare browser window (bench/startup/bare_browser.cpp: the
# main window's client size, the software scene graph), in the same rounds, in a rotated order,
# each run on its own X server (Xvfb). Two times from the start of the process:
#   shown   the window 986 pixels wide is visible
#   loaded  the first page has fired its load event: the stand-in site's parsing page reports it
#           to /loaded (--load-beacon)
# The program runs the up-to-date path: the stand-in announces its own version, the box that says
# so is answered (Return) as soon as it shows, and the start video page loads; the bare window
# loads the same address. A run that does not finish within the time-out, whose process ends
# early, or whose X server or stand-in site does not start, is reported as FAILED.
#
# Where Debian's EasyList is installed (webext-ublock-origin-chromium), the program also starts with
# the list hidden from it ("no-list": an empty folder mounted over the list's folder, in a mount
# namespace of that start alone; needs root or unprivileged user namespaces), and the per-round
# ratio program / no-list is what reading the list costs at start.
#
# usage: bench/startup_time.sh [rounds=5]
# env:   BUILD_DIR    the build to use (default build/bench-standin; configured here)
#        PORT         the stand-in site's port (default 18080); the program is built for it
#        DISPLAY_NUM  the X display to run on (default 92)
#        TIMEOUT_S    time-out of one start (default 60)
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
source "$repo/bench/lib/rounds.sh"
source "$repo/bench/lib/x11.sh"
rounds=${1:-5}
port=${PORT:-18080}
build=${BUILD_DIR:-$repo/build/bench-standin}
display=${DISPLAY_NUM:-92}
export DISPLAY=:$display  # for every X client below: the program, xdotool, xdpyinfo
timeout_s=${TIMEOUT_S:-60}

need_tools "xvfb x11-utils xdotool curl" Xvfb xdpyinfo xdotool curl
build_standin_program "$build" "$port" zedade_bare_browser
program=$build/src/app/zedade
bare=$build/bench/zedade_bare_browser
start_address="http://127.0.0.1:$port/?url=http://127.0.0.1:$port/v_show/id_XOTEzNjgxNzA0.html?from=s1.8-1-1.2&spm=0.0.0.0.vpYCYK"
program_env
easylist_dir=/usr/share/chromium/extensions/ublock-origin/assets/thirdparties/easylist
contenders=(program bare)
if [[ -f $easylist_dir/easylist.txt ]]; then
  contenders+=(no-list)
  if [[ $(id -u) -eq 0 ]]; then hide=(unshare --mount); else hide=(unshare --map-root-user --mount); fi
else
  echo "no EasyList at $easylist_dir: the start without it is not measured" >&2
fi

scratch=$(mktemp -d /tmp/zedade-startup-XXXXXX)
trap 'stop_all; rm -rf "$scratch"' EXIT

STANDIN_LOG=$scratch/standin.log standin_start "$build" "$port" --load-beacon ||
  { echo "the stand-in site did not answer on port $port (taken?)" >&2; exit 1; }

ms_since() { echo $((($2 - $1) / 1000000)); }

# One start; prints "<shown ms> <loaded ms>" or fails saying why.
start_once() {
  local name=$1 t0 shown= loaded= beacons deadline w width
  xvfb_start "$display" || { echo "X server did not start on :$display" >&2; return 1; }
  beacons=$(grep -c '^loaded ' "$scratch/standin.log" || true)
  t0=$(date +%s%N)
  case $name in
    # A runtime folder of its own: a start never meets the previous round's copy, still ending.
    program) app_start env XDG_RUNTIME_DIR="$(mktemp -d "$scratch/runtime-XXXXXX")" "$program" ;;
    # The same process (exec), so that its window is found by its process id.
    no-list) app_start "${hide[@]}" sh -c 'mount --bind "$1" "$2" && shift 2 && exec "$@"' sh \
      "$(mktemp -d "$scratch/empty-XXXXXX")" "$easylist_dir" \
      env XDG_RUNTIME_DIR="$(mktemp -d "$scratch/runtime-XXXXXX")" "$program" ;;
    bare) app_start "$bare" "$start_address" ;;
  esac
  deadline=$((SECONDS + timeout_s))
  while [[ -z $shown || -z $loaded ]]; do
    ((SECONDS < deadline)) || { echo "not shown and loaded within ${timeout_s} s" >&2; return 1; }
    kill -0 "$APP_PID" 2>/dev/null || { echo "the process ended" >&2; return 1; }
    for w in $(DISPLAY=:$display xdotool search --onlyvisible --pid "$APP_PID" 2>/dev/null); do
      WIDTH=0
      eval "$(DISPLAY=:$display xdotool getwindowgeometry --shell "$w" 2>/dev/null | grep '^WIDTH=')" || true
      width=${WIDTH:-0}
      if [[ $width == 986 ]]; then
        [[ -z $shown ]] && shown=$(date +%s%N)
      elif ((width > 50)) && [[ -z $shown ]]; then
        DISPLAY=:$display xdotool windowfocus --sync "$w" key Return 2>/dev/null || true  # the up-to-date box
      fi
    done
    if [[ -z $loaded ]]; then
      loaded=$(grep '^loaded ' "$scratch/standin.log" | sed -n "$((beacons + 1))p" | cut -d' ' -f2)
    fi
    sleep 0.01
  done
  echo "$(ms_since "$t0" "$shown") $(ms_since "$t0" "$loaded")"
}

for round in $(seq "$rounds"); do
  for name in $(rounds_rotate "$round" "${contenders[@]}"); do
    if start_once "$name" >"$scratch/figures" 2>"$scratch/error"; then
      read -r shown loaded <"$scratch/figures"
      rounds_record "$round" "$name shown" "$shown"
      rounds_record "$round" "$name loaded" "$loaded"
      printf 'round %d  %-8s shown %6d ms  first page loaded %6d ms\n' "$round" "$name" "$shown" "$loaded"
    else
      rounds_fail "$round" "$name shown" "$(tr '\n' ' ' <"$scratch/error")"
      rounds_fail "$round" "$name loaded" "see above"
    fi
    app_stop
    xvfb_stop
  done
done

echo
echo "Start-up, ms from the start of the process; program: the up-to-date path, its box answered at once"
rounds_report ms "bare shown" "program shown"
echo
rounds_report ms "bare loaded" "program loaded"
if [[ " ${contenders[*]} " == *" no-list "* ]]; then
  echo
  echo "Reading the EasyList at start: the program beside itself with the list hidden"
  rounds_report ms "no-list shown" "program shown"
  echo
  rounds_ratios "no-list loaded" "program loaded"
fi
(($(rounds_failed_count) == 0))
