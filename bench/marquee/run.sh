#!/usr/bin/env bash
# CPU use of the real program idling with its marquee (5 ms) and clock (500 ms) running, under a
# real X server (Xvfb, the xcb platform), as percent of one core: the program with all its
# descendants (the browser's processes) plus the X server, from utime+stime in /proc before and
# after the measured seconds. Contenders, in a rotated order each round, each with its own X server:
#   short   the program, the stand-in site announcing an older version (no box, empty browser) and a
#           10-character notice
#   long    the same with a LONG_CHARS-character notice (default 10,000)
#   window  the same main window without the browser, no browser process started
#           (bench/marquee/marquee_driver.cpp nobrowser)
#   rtl     the program with a notice of about 1 MB (GBK) that opens with a right-to-left word
#   lines   the program with a notice of about 1 MB made of lines (a line break every 30 characters)
#   plain3m the program with a plain notice of about 3 MB
# A round in which the X server, the stand-in site or the program does not start, does not show
# its window in time, shows a caption other than the announced one, or ends while being measured,
# is reported as FAILED and left out of every figure.
#
# usage: bench/marquee/run.sh [seconds=20] [rounds=5]
# env:   BUILD_DIR    the build to use (default build/bench-standin; configured here)
#        PORT         the stand-in site's port (default 18080); the program is built for it
#        DISPLAY_NUM  the X display to run on (default 91)
#        LONG_CHARS   the long notice's length (default 10000)
#        CONTENDERS   which to run (default "short long window rtl lines plain3m")
#        TIMEOUT_S    how long a start may take (default 60)
set -euo pipefail
repo=$(cd "$(dirname "$0")/../.." && pwd)
source "$repo/bench/lib/rounds.sh"
source "$repo/bench/lib/x11.sh"
seconds=${1:-20}
rounds=${2:-5}
port=${PORT:-18080}
build=${BUILD_DIR:-$repo/build/bench-standin}
display=${DISPLAY_NUM:-91}
export DISPLAY=:$display  # for every X client below: the program, xdotool, xdpyinfo
long_chars=${LONG_CHARS:-10000}
contenders=${CONTENDERS:-short long window rtl lines plain3m}
# Characters of the large notices: the stand-in's notice is 53 bytes of GBK per 30 characters.
mb1_chars=566000
mb3_chars=1698000
timeout_s=${TIMEOUT_S:-60}
settle_s=3
caption="Zedade 视频解析 v3.0 (stand-in)"

need_tools "xvfb x11-utils xdotool curl libc-bin" Xvfb xdpyinfo xdotool curl iconv
build_standin_program "$build" "$port" zedade_marquee_driver
program=$build/src/app/zedade
driver=$build/bench/zedade_marquee_driver
program_env

scratch=$(mktemp -d /tmp/zedade-marquee-XXXXXX)
trap 'stop_all; rm -rf "$scratch"' EXIT

# The notice the stand-in announces, as the program will read it: its length in characters.
announced_notice_chars() {
  curl -fsS "http://127.0.0.1:$port/announcement.html" | iconv -f GBK -t UTF-8 |
    sed -n 's/^更新说明=\(.*\)#$/\1/p' | tr -d '\n' | wc -m
}

# One contender's measurement; prints "<program tenths of %> <X server tenths of %>" or fails.
measure() {
  local name=$1 chars window t0 t1 p0 p1 x0 x1 hz
  xvfb_start "$display" || { echo "X server did not start on :$display" >&2; return 1; }
  case $name in
    short | long)
      chars=10
      [[ $name == long ]] && chars=$long_chars
      standin_start "$build" "$port" --announce-version 1.0 --notice-chars "$chars" ||
        { echo "the stand-in site did not answer on port $port" >&2; return 1; }
      [[ $(announced_notice_chars) == "$chars" ]] || { echo "the stand-in announced another notice" >&2; return 1; }
      # A runtime folder of its own: a start never meets the previous round's copy, still ending.
      app_start env XDG_RUNTIME_DIR="$(mktemp -d "$scratch/runtime-XXXXXX")" "$program" ;;
    rtl | lines | plain3m)
      local shape=$name bytes
      chars=$mb1_chars
      [[ $name == plain3m ]] && { chars=$mb3_chars; shape=plain; }
      standin_start "$build" "$port" --announce-version 1.0 --notice-chars "$chars" --notice-shape "$shape" ||
        { echo "the stand-in site did not answer on port $port" >&2; return 1; }
      bytes=$(curl -fsS "http://127.0.0.1:$port/announcement.html" | wc -c)
      ((bytes > chars && bytes < 4 * 1024 * 1024)) ||
        { echo "the stand-in announced $bytes bytes, not the notice asked for" >&2; return 1; }
      app_start "$program" ;;
    window)
      app_start "$driver" nobrowser ;;
  esac
  wait_for "$timeout_s" "$APP_PID" window_of "$APP_PID" 986 || { echo "no window" >&2; return 1; }
  if [[ $name != window ]]; then
    window=$(window_of "$APP_PID" 986)
    [[ $(DISPLAY=:$display xdotool getwindowname "$window") == "$caption" ]] ||
      { echo "the window does not bear the announced caption" >&2; return 1; }
  fi
  sleep "$settle_s"
  t0=$(date +%s%N); p0=$(tree_ticks "$APP_PID"); x0=$(cpu_ticks "$XVFB_PID")
  sleep "$seconds"
  t1=$(date +%s%N); p1=$(tree_ticks "$APP_PID"); x1=$(cpu_ticks "$XVFB_PID")
  kill -0 "$APP_PID" 2>/dev/null || { echo "the program ended while measured" >&2; return 1; }
  kill -0 "$XVFB_PID" 2>/dev/null || { echo "the X server ended while measured" >&2; return 1; }
  hz=$(getconf CLK_TCK)
  echo $(((p1 - p0) * 1000 * 1000000000 / (hz * (t1 - t0)))) $(((x1 - x0) * 1000 * 1000000000 / (hz * (t1 - t0))))
}

tenths() { awk -v t="$1" 'BEGIN { printf "%.1f", t / 10 }'; }
for round in $(seq "$rounds"); do
  for name in $(rounds_rotate "$round" $contenders); do
    # In this shell, not a subshell, so that stop_all knows what the measurement started.
    if measure "$name" >"$scratch/figures" 2>"$scratch/error"; then
      read -r p x <"$scratch/figures"
      rounds_record "$round" "$name" "$(tenths $((p + x)))"
      printf 'round %d  %-7s program %5s %%  X server %5s %%  together %5s %%\n' "$round" "$name" \
        "$(tenths "$p")" "$(tenths "$x")" "$(tenths $((p + x)))"
    else
      rounds_fail "$round" "$name" "$(tr '\n' ' ' <"$scratch/error")"
    fi
    stop_all
  done
done

echo
echo "CPU use, percent of one core (program and its descendants + X server), ${seconds} s per measurement"
echo "  short: 10-character notice; long: ${long_chars}-character notice; window: the window without the browser;"
echo "  rtl, lines: about 1 MB opening right-to-left, made of lines; plain3m: about 3 MB plain"
base=window
[[ " $contenders " == *" window "* ]] || base=${contenders%% *}
rounds_report "% core" "$base" $(for name in $contenders; do [[ $name == "$base" ]] || echo "$name"; done)
rounds_ratios short $(for name in $contenders; do [[ $name == short || $name == window ]] || echo "$name"; done)
(($(rounds_failed_count) == 0))
