# X server, stand-in site and window helpers for the benchmarks that run the real program (source it;
# needs rounds.sh). Each helper starts one process and stops only the processes it started.
#
#   build_standin_program BUILD PORT [TARGET...]
#                                      configures and builds, in BUILD, the program (from $repo)
#                                      with every outside host on the stand-in site at
#                                      127.0.0.1:PORT, the stand-in itself, and the TARGETs named
#   xvfb_start DISPLAY_NUM             an X server on :DISPLAY_NUM (1280x800x24); sets XVFB_PID once
#                                      it answers, fails when the display is taken or it does not
#   xvfb_stop
#   standin_start BUILD PORT ARGS...   the stand-in site; sets STANDIN_PID once it answers on PORT,
#                                      fails when it ends first (a taken port) or does not answer;
#                                      its output goes to $STANDIN_LOG when set
#   standin_stop
#   need_tools PACKAGES TOOL...        exits (status 2) naming the Debian PACKAGES when a TOOL is missing
#   program_env                        the environment the program runs in under the X server: the
#                                      xcb platform, Qt's default scene graph, no sandbox as root
#   app_start CMD...                   CMD in the background, its output dropped; sets APP_PID
#   app_stop
#   stop_all                           app_stop, standin_stop and xvfb_stop
#   window_of PID WIDTH                the id of a visible window of PID that is WIDTH wide
#   cpu_ticks PID                      utime + stime of one process, in clock ticks
#   tree_ticks PID                     the same, summed over PID and all its descendants

build_standin_program() {
  local build=$1 port=$2 host=127.0.0.1:$2
  cmake -S "$repo" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DZEDADE_BUILD_TESTS=OFF -DZEDADE_BUILD_BENCH=ON \
    -DZEDADE_STANDIN_HOST=$host >/dev/null
  cmake --build "$build" -j2 --target zedade zedade-standin "${@:3}" >/dev/null
}

xvfb_start() {
  local display=$1
  if [[ -e /tmp/.X$display-lock || -e /tmp/.X11-unix/X$display ]]; then
    echo "display :$display is taken (choose another with DISPLAY_NUM)" >&2
    return 1
  fi
  # -noreset: by default the server resets when its last client leaves, and a program that connects
  # during that reset (right after the readiness probe below) is refused and cannot start.
  Xvfb ":$display" -screen 0 1280x800x24 -nolisten tcp -noreset >/dev/null 2>&1 &
  XVFB_PID=$!
  wait_for 20 "$XVFB_PID" xdpyinfo -display ":$display" || { xvfb_stop; return 1; }
}

xvfb_stop() {
  if [[ -n ${XVFB_PID:-} ]]; then
    kill "$XVFB_PID" 2>/dev/null || true
    wait "$XVFB_PID" 2>/dev/null || true
  fi
  XVFB_PID=
}

standin_start() {
  local build=$1 port=$2
  shift 2
  "$build/tools/standin-site/zedade-standin" --port "$port" "$@" >"${STANDIN_LOG:-/dev/null}" 2>&1 &
  STANDIN_PID=$!
  wait_for 20 "$STANDIN_PID" curl -fsS -o /dev/null "http://127.0.0.1:$port/announcement.html" || { standin_stop; return 1; }
}

standin_stop() {
  if [[ -n ${STANDIN_PID:-} ]]; then
    kill "$STANDIN_PID" 2>/dev/null || true
    wait "$STANDIN_PID" 2>/dev/null || true
  fi
  STANDIN_PID=
}

need_tools() {
  local packages=$1 tool
  shift
  for tool in "$@"; do
    command -v "$tool" >/dev/null || { echo "missing $tool (Debian: $packages)" >&2; exit 2; }
  done
}

program_env() {
  if [[ $(id -u) -eq 0 ]]; then export QTWEBENGINE_DISABLE_SANDBOX=1; fi
  export QT_QPA_PLATFORM=xcb
  unset QT_QUICK_BACKEND
}

app_start() {
  "$@" >/dev/null 2>&1 &
  APP_PID=$!
}

app_stop() {
  if [[ -n ${APP_PID:-} ]]; then
    kill "$APP_PID" 2>/dev/null || true
    wait "$APP_PID" 2>/dev/null || true
  fi
  APP_PID=
}

stop_all() {
  app_stop
  standin_stop
  xvfb_stop
}

window_of() {
  local pid=$1 width=$2 w WIDTH
  for w in $(xdotool search --onlyvisible --pid "$pid" 2>/dev/null); do
    WIDTH=0
    eval "$(xdotool getwindowgeometry --shell "$w" 2>/dev/null | grep '^WIDTH=')" || true
    if [[ ${WIDTH:-0} == "$width" ]]; then
      echo "$w"
      return 0
    fi
  done
  return 1
}

cpu_ticks() {  # fields 14 and 15 of /proc/PID/stat; the name before them may hold spaces
  local s
  read -r s <"/proc/$1/stat" 2>/dev/null || { echo 0; return; }
  s=${s##*) }
  set -- $s
  echo $((${12} + ${13}))
}

tree_ticks() {
  local f s p all=" $1 " grew=1 total=0
  local -A parent=()
  for f in /proc/[0-9]*/stat; do
    read -r s <"$f" 2>/dev/null || continue
    p=${s%% *}
    s=${s##*) }
    set -- $s
    parent[$p]=$2
  done
  while ((grew)); do
    grew=0
    for p in "${!parent[@]}"; do
      if [[ $all == *" ${parent[$p]} "* && $all != *" $p "* ]]; then all="$all$p "; grew=1; fi
    done
  done
  for p in $all; do total=$((total + $(cpu_ticks "$p"))); done
  echo "$total"
}
