#!/usr/bin/env bash
# The Debian package as a person meets it: built from the source package (and checked by
# lintian, in scripts/package.sh), installed with dpkg (apt-get fetching what it
# lacks), and started from /usr/bin by an ordinary user under X with Chromium's sandbox on. The
# user's configuration file points the parsing services, the announcement and the start video at
# the stand-in site on 127.0.0.1. Checks: the up-to-date box appears, the start video's request and
# a play button's request reach the stand-in site, Esc ends the program with exit code 0, and
# nothing was written beside the program or to the configuration file. The package and the user
# are removed afterwards.
#
# Needs root (dpkg, a throw-away user); CI runs it from scripts/test.sh. Evidence (logs, screenshots)
# stays in build/package-test/.
set -euo pipefail
repo=$(cd "$(dirname "$0")/../.." && pwd)
say() { echo "installed package test: $*"; }
fail() { say "FAILED: $*" >&2; exit 1; }

if [ "$(id -u)" -ne 0 ]; then
  say "skipped: it installs a package and creates a user, which needs root"
  exit 0
fi
if dpkg-query -W -f='${Status}' zedade 2>/dev/null | grep -q 'install ok installed'; then
  fail "a zedade package is already installed here; remove it first (this test removes what it installs)"
fi

evidence="$repo/build/package-test"
rm -rf "$evidence"
mkdir -p "$evidence"
deb=$(bash "$repo/scripts/package.sh" | tail -n 1)
# The stand-in site comes from the package's own build tree.
standin=$(ls "$repo"/build/package/zedade-*/obj-*/tools/standin-site/zedade-standin 2>/dev/null | head -n 1)
[ -x "$standin" ] || fail "the stand-in site was not built with the package"
say "package $deb"

user="zedade-t$$"
pids=()
cleanup() {
  set +e
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null; done
  if id "$user" >/dev/null 2>&1; then
    for pid in $(ps -o pid= -u "$user"); do kill -9 "$pid" 2>/dev/null; done
    sleep 0.5
    userdel -r "$user" 2>/dev/null
  fi
  dpkg --purge zedade >/dev/null 2>&1
}
trap cleanup EXIT

# Install: dpkg first; when it misses dependencies, apt-get -f installs them and finishes the job.
export DEBIAN_FRONTEND=noninteractive
if ! dpkg -i "$deb" > "$evidence/dpkg.log" 2>&1; then
  apt-get -f install -y -qq >> "$evidence/dpkg.log" 2>&1 || { cat "$evidence/dpkg.log"; fail "the package did not install"; }
fi
dpkg-query -W -f='${Status}' zedade | grep -q 'install ok installed' || fail "zedade is not installed"
for file in /usr/bin/zedade /usr/lib/zedade/SkinH_EL.dll /usr/share/applications/zedade.desktop \
            /usr/share/icons/hicolor/48x48/apps/zedade.png /usr/share/metainfo/com.example.zedade.metainfo.xml; do
  [ -f "$file" ] || fail "$file is not installed"
done
desktop-file-validate /usr/share/applications/zedade.desktop || fail "the installed desktop entry is not valid"
appstreamcli validate --no-net /usr/share/metainfo/com.example.zedade.metainfo.xml > /dev/null ||
  fail "the installed metainfo is not valid"

# The throw-away user and the stand-in site with a configuration file for the program.
useradd --create-home --shell /bin/sh "$user"
home=$(getent passwd "$user" | cut -d: -f6)
"$standin" --port 0 --log-requests --write-config "$evidence/zedade.conf" > "$evidence/standin.log" 2>&1 &
pids+=($!)
port=""
for _ in $(seq 1 100); do
  port=$(sed -n 's|^zedade-standin: serving on http://127.0.0.1:\([0-9]*\)/.*|\1|p' "$evidence/standin.log")
  [ -n "$port" ] && break
  sleep 0.1
done
[ -n "$port" ] || fail "the stand-in site did not start"
install -d -o "$user" -g "$user" "$home/.config" "$home/.config/zedade"
install -m 644 -o "$user" -g "$user" "$evidence/zedade.conf" "$home/.config/zedade/zedade.conf"

# Everything below runs as that user, in a plain environment, as a desktop session would start it.
# The function ends in exec, so that a background call's $! is the program's own process id.
as_user() {
  exec setpriv --reuid="$user" --regid="$user" --init-groups \
    env -i HOME="$home" USER="$user" LOGNAME="$user" PATH=/usr/bin:/bin LANG=C.UTF-8 "$@"
}

(as_user /usr/bin/zedade --print-config) > "$evidence/print-config.txt"
grep -Eq "^universal_parser_host = 127\.0\.0\.1:$port +# file$" "$evidence/print-config.txt" ||
  fail "--print-config does not show the user's file: $(cat "$evidence/print-config.txt")"

# Chromium's sandbox needs the kernel to give an ordinary user a user namespace.
sandbox=on
if ! (as_user unshare --user --map-root-user true) 2> "$evidence/userns.txt"; then
  sandbox=off
  {
    echo "unshare --user as $user failed: $(cat "$evidence/userns.txt")"
    echo "kernel $(uname -r)"
    for knob in /proc/sys/kernel/unprivileged_userns_clone /proc/sys/user/max_user_namespaces \
                /proc/sys/kernel/apparmor_restrict_unprivileged_userns; do
      [ -r "$knob" ] && echo "$knob = $(cat "$knob")"
    done
  } > "$evidence/sandbox-unavailable.txt"
  say "NOTE: this kernel does not give an ordinary user a user namespace, so Chromium's sandbox cannot run;"
  say "      the rest of the test runs with the sandbox off. Evidence:"
  sed 's/^/      /' "$evidence/sandbox-unavailable.txt"
fi

Xvfb -displayfd 3 -screen 0 1280x800x24 -ac -nolisten tcp -noreset 3> "$evidence/display" 2> "$evidence/xvfb.log" &
xvfb=$!
pids+=($!)
for _ in $(seq 1 100); do [ -s "$evidence/display" ] && break; sleep 0.1; done
display=":$(head -n 1 "$evidence/display")"
[ "$display" != ":" ] || fail "Xvfb did not start"
export DISPLAY=$display

sandbox_env=()
[ "$sandbox" = off ] && sandbox_env=(QTWEBENGINE_DISABLE_SANDBOX=1)
as_user DISPLAY="$display" "${sandbox_env[@]}" /usr/bin/zedade > "$evidence/zedade.log" 2>&1 &
zedade=$!
pids+=($zedade)

running() { kill -0 "$zedade" 2>/dev/null; }
width_of() {
  local WIDTH=0
  eval "$(xdotool getwindowgeometry --shell "$1" 2>/dev/null)" || true
  echo "${WIDTH:-0}"
}
# The visible window of the program with the given width (986: the main window), or titled "信息：".
find_window() {
  local w
  for w in $(xdotool search --onlyvisible --pid "$zedade" 2>/dev/null); do
    if [ "$1" = box ]; then
      [ "$(xdotool getwindowname "$w" 2>/dev/null)" = "信息：" ] && { echo "$w"; return; }
    elif [ "$(width_of "$w")" -eq "$1" ]; then
      echo "$w"
      return
    fi
  done
}
wait_for() {  # seconds, then a command that succeeds once the thing is there
  local seconds=$1
  shift
  for _ in $(seq 1 $((seconds * 4))); do
    "$@" && return 0
    running || return 1
    sleep 0.25
  done
  return 1
}
# The topmost of the program's visible windows (xwininfo lists the root's children top first).
topmost() {
  local ours
  ours=" $(xdotool search --onlyvisible --pid "$zedade" 2>/dev/null | tr '\n' ' ') "
  for w in $(xwininfo -root -children | sed -n 's/^ *\(0x[0-9a-f]*\) .*/\1/p'); do
    [[ "$ours" == *" $((w)) "* ]] && { echo $((w)); return; }
  done
}
requested() { grep -qF "request: $1" "$evidence/standin.log"; }
box_shown() { box=$(find_window box); [ -n "$box" ]; }
main_shown() { main=$(find_window 986); [ -n "$main" ]; }

# The announcement says 1.2, the program's own version: the up-to-date box.
wait_for 90 box_shown || {
  cat "$evidence/zedade.log"
  kill -0 "$xvfb" 2>/dev/null || say "the X server $display is gone: $(cat "$evidence/xvfb.log")"
  fail "the up-to-date box did not appear"
}
requested "/announcement.html" || fail "the announcement was not fetched from the stand-in site"
import -window "$box" "$evidence/up-to-date-box.png" 2>/dev/null || true
xdotool windowfocus --sync "$box" key Return

start_video="/?url=http://127.0.0.1:$port/v_show/id_"
wait_for 60 requested "$start_video" || { cat "$evidence/zedade.log"; fail "the start video's request did not reach the stand-in site"; }
say "start video requested: $(grep -F "request: $start_video" "$evidence/standin.log" | head -n 1)"

wait_for 30 main_shown || fail "the main window did not appear"
page="http://127.0.0.1:$port/v/1.html?from=package-test"
printf '%s' "$page" | xclip -selection clipboard
eval "$(xdotool getwindowgeometry --shell "$main")"
xdotool mousemove $((X + 682)) $((Y + 132)) click 1  # "万能解析", 84 x 24 at 640,120
wait_for 60 requested "/?url=$page" || { cat "$evidence/zedade.log"; fail "the play button's request did not reach the stand-in site"; }
say "play button requested: /?url=$page"

# The sandbox is on: no browser process runs with --no-sandbox, and the renderers (forked from the
# zygote, so named like it) run under their seccomp filter in a user namespace of their own.
if [ "$sandbox" = on ]; then
  own_namespace=$(readlink "/proc/$zedade/ns/user")
  sandboxed=0
  for process in $(ps -u "$user" -o pid=); do
    [ "$process" = "$zedade" ] && continue
    tr '\0' ' ' < "/proc/$process/cmdline" | grep -q -- '--no-sandbox' && fail "a browser process runs with --no-sandbox"
    if grep -Eq '^Seccomp:[[:space:]]+2' "/proc/$process/status" &&
       [ "$(readlink "/proc/$process/ns/user")" != "$own_namespace" ]; then
      sandboxed=$((sandboxed + 1))
    fi
  done
  [ "$sandboxed" -gt 0 ] || fail "no browser process runs in the sandbox"
  say "sandbox on: $sandboxed browser process(es) under seccomp in a user namespace of their own"
fi
import -window root "$evidence/playing.png" 2>/dev/null || true

# The menu entry's StartupWMClass names the main window's class, so a desktop ties them together.
wm_class=$(xprop -id "$main" WM_CLASS)
startup_class=$(sed -n 's/^StartupWMClass=//p' /usr/share/applications/zedade.desktop)
[[ "$wm_class" == *", \"$startup_class\"" ]] || fail "StartupWMClass=$startup_class, but the window's class is: $wm_class"

# A second start while the program runs (a double click in the menu): the running copy's main
# window comes to the front and the second start ends with 0, without a window of its own. The
# second player window goes on top first ("全网解析", 80 x 24 at 744,120, on the window itself).
# Whether the raised window also gets the keyboard focus is the window manager's decision (there is
# none here), so only the stacking is checked.
eval "$(xdotool getwindowgeometry --shell "$main")"
xdotool mousemove $((X + 784)) $((Y + 132)) click 1
full_shown() { full=$(find_window 839); [ -n "$full" ]; }
wait_for 30 full_shown || fail "the second player window did not open"
top_before=$(topmost)
[ "$top_before" = "$full" ] || fail "the second player window is not on top ($top_before; main $main, full $full)"
set +e
(as_user DISPLAY="$display" "${sandbox_env[@]}" timeout 60 /usr/bin/zedade) > "$evidence/second-start.log" 2>&1
second_code=$?
set -e
[ "$second_code" -eq 0 ] || { cat "$evidence/second-start.log"; fail "the second start ended with $second_code"; }
running || fail "the running copy ended on the second start"
main_on_top() { [ "$(topmost)" = "$main" ]; }
wait_for 10 main_on_top || fail "the second start did not bring the main window to the front (top: $(topmost))"
[ "$(xdotool search --onlyvisible --pid "$zedade" 2>/dev/null | wc -l)" -eq 2 ] || fail "windows were added or lost"
say "second start: exit code 0, the running main window raised"
# Esc closes the second player window (the program runs on while any of its windows is open).
xdotool windowfocus --sync "$full" key Escape
full_gone() { [ -z "$(find_window 839)" ]; }
wait_for 10 full_gone || fail "Esc did not close the second player window"

xdotool windowfocus --sync "$main" key Escape
for _ in $(seq 1 120); do running || break; sleep 0.25; done
running && fail "Esc did not end the program"
set +e
wait "$zedade"
code=$?
set -e
[ "$code" -eq 0 ] || { cat "$evidence/zedade.log"; fail "the program ended with exit code $code"; }
for written in /usr/bin/SkinH_EL.dll /usr/bin/.hidden; do
  [ ! -e "$written" ] || fail "$written was written beside the installed program"
done
# The configuration file is read, never written.
cmp -s "$evidence/zedade.conf" "$home/.config/zedade/zedade.conf" || fail "the configuration file was changed"
[ "$(ls -A "$home/.config/zedade")" = zedade.conf ] || fail "files were added beside the configuration file"
say "passed (sandbox $sandbox); evidence in $evidence"
