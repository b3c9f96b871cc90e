#!/usr/bin/env bash
# A local file dragged from another program onto each browser of the program (the main window's
# and the second player window's, the real windows): the page's drag and drop handlers never see
# it, nothing of the file reaches the page's server, and the browser stays on its page; a drag
# inside the page still reaches the page's drop handler. The drag is
# a real one between two X clients (xdotool moves the pointer), on an X server of its own (Xvfb on a
# free display); the page comes from a loopback server (python3).
#
# usage: tests/playback/drop_test.sh PROBE   (PROBE: the built zedade_drop_probe)
set -euo pipefail
probe=${1:?usage: drop_test.sh PROBE}
for tool in Xvfb xdotool python3; do
  command -v "$tool" >/dev/null || { echo "missing $tool (Debian: xvfb xdotool python3)" >&2; exit 2; }
done
scratch=$(mktemp -d /tmp/zedade-drop-XXXXXX)
pids=()
cleanup() {
  local pid
  for pid in "${pids[@]}"; do
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  done
  rm -rf "$scratch"
}
trap cleanup EXIT

# Waits up to $1 seconds for the command after it to succeed.
wait_until() {
  local deadline=$((SECONDS + $1))
  shift
  until "$@"; do
    ((SECONDS < deadline)) || return 1
    sleep 0.1
  done
}

Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp -noreset 3>"$scratch/display" >/dev/null 2>&1 &
pids+=($!)
wait_until 20 test -s "$scratch/display" || { echo "the X server did not start" >&2; exit 1; }
export DISPLAY=:$(head -n1 "$scratch/display")
export QT_QPA_PLATFORM=xcb
[ "$(id -u)" -eq 0 ] && export QTWEBENGINE_DISABLE_SANDBOX=1

mkdir "$scratch/site"
echo "secret-file-contents-4242" >"$scratch/secret.txt"
cat >"$scratch/site/drop.html" <<'HTML'
<!doctype html><html><body style="margin:0;height:100vh;background:#cde">
<div draggable="true" style="position:absolute;left:280px;top:180px;width:60px;height:40px;background:#a33">drag</div>
<script>
const id = Math.random().toString(36).slice(2);
const tell = what => fetch('/seen?' + id + '&' + what).catch(() => {});
let inPage = false;
document.addEventListener('dragstart', () => { inPage = true; });
for (const type of ['dragenter', 'dragover', 'drop']) {
  document.addEventListener(type, e => {
    e.preventDefault();
    if (inPage) {
      if (type === 'drop') tell('inpage-drop');
      return;
    }
    tell(type);
    if (type !== 'drop') return;
    for (const file of e.dataTransfer.files) file.text().then(t => tell('file=' + encodeURIComponent(t)));
    tell('text=' + encodeURIComponent(e.dataTransfer.getData('text')));
  });
}
setInterval(() => tell('alive'), 200);
</script></body></html>
HTML
(cd "$scratch/site" && exec python3 -u -m http.server --bind 127.0.0.1 0) >"$scratch/server.out" 2>>"$scratch/server.log" &
pids+=($!)
wait_until 20 grep -q 'port [0-9]' "$scratch/server.out" || { echo "the page server did not start" >&2; exit 1; }
port=$(sed -n 's/.* port \([0-9]*\).*/\1/p' "$scratch/server.out" | head -n1)

"$probe" source "$scratch/secret.txt" >"$scratch/source.out" 2>"$scratch/source.err" &
pids+=($!)

# Presses the left button at one screen point, moves in steps to another and lets go there.
drag() {
  local x0=$1 y0=$2 x1=$3 y1=$4 step
  xdotool mousemove "$x0" "$y0"
  sleep 0.3
  xdotool mousedown 1
  for step in 1 2 3 4 5 6 7 8; do
    sleep 0.15
    xdotool mousemove $((x0 + (x1 - x0) * step / 8)) $((y0 + (y1 - y0) * step / 8))
  done
  sleep 1
  xdotool mousemove $((x1 + 5)) $((y1 + 5))
  sleep 0.5
  xdotool mouseup 1
}

failures=0
for browser in main full; do
  # Where the page's top left lies on the screen: the window is at 200,0 (no window manager), and
  # the main window's browser 96 pixels down in it.
  page_x=200
  page_y=0
  [[ $browser == main ]] && page_y=96
  : >"$scratch/server.log"
  "$probe" "$browser" "http://127.0.0.1:$port/drop.html" >"$scratch/$browser.out" 2>"$scratch/$browser.err" &
  target=$!
  pids+=($target)
  wait_until 60 grep -q '^loaded' "$scratch/$browser.out" || { echo "$browser: the page did not load" >&2; exit 1; }
  wait_until 20 grep -q 'alive' "$scratch/server.log" || { echo "$browser: the page does not run" >&2; exit 1; }
  page=$(sed -n 's/.*GET \/seen?\([a-z0-9]*\)&alive.*/\1/p' "$scratch/server.log" | head -n1)
  sleep 1

  drags=$(grep -c '^drag ended' "$scratch/source.out" || true)
  drag 80 80 $((page_x + 250)) $((page_y + 300))
  wait_until 15 test "$(grep -c '^drag ended' "$scratch/source.out" || true)" -gt "$drags" ||
    { echo "$browser: the drag did not end" >&2; exit 1; }
  sleep 2
  if grep -E 'seen\?[a-z0-9]*&(dragenter|dragover|drop|file=|text=)' "$scratch/server.log"; then
    echo "FAIL $browser: the page saw the drag of a local file (requests above)"
    failures=$((failures + 1))
  fi
  if ! tail -n 5 "$scratch/server.log" | grep -q "seen?$page&alive"; then
    echo "FAIL $browser: the browser left its page"
    failures=$((failures + 1))
  fi
  echo "$browser: $(grep '^drag ended' "$scratch/source.out" | tail -n1)"

  drag $((page_x + 310)) $((page_y + 200)) $((page_x + 150)) $((page_y + 330))
  if ! wait_until 10 grep -q "seen?$page&inpage-drop" "$scratch/server.log"; then
    echo "FAIL $browser: a drag inside the page did not reach its drop handler"
    failures=$((failures + 1))
  fi
  kill "$target" 2>/dev/null || true
  wait "$target" 2>/dev/null || true
done
((failures == 0)) && echo "no drop reached a page"
((failures == 0))
