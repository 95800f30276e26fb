#!/usr/bin/env bash
# The real window under a real X server (Xvfb, the xcb platform, not offscreen): started on a real archive,
# its caption tells the scan has ended, and what it draws is not blank. From the keyboard,
# ヘルプ → ミルトナ ヘルプ opens the help viewer's window and ヘルプ → バージョン情報 its box; ファイル → 終了
# then ends the program with the help window still open. Then ./run.sh with no argument, as a new user
# starts it, opens the window on its copy of the sample.
# Usage: window_smoke_test.sh VELMOR SOURCE_DIR BUILD_DIR
set -euo pipefail
velmor=$1
src=$2
build=$(cd "$3" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
for tool in xvfb-run xauth xwininfo xdotool import identify setsid; do
  command -v "$tool" >/dev/null || { echo "FAIL: $tool is missing (deps/debian-packages.txt)" >&2; exit 1; }
done
cp "$src/samples/sample.zip" "$work/sample.zip"

# inside.sh SHOT MENUS COMMAND...: starts COMMAND in a process group of its own, waits for the window captioned
# "ミルトナ - sample.zip", grabs the screen and that window into SHOT-screen.png and SHOT-window.png; with MENUS
# "menus", then goes through the help menu's items and ends the program with ファイル → 終了.
cat >"$work/inside.sh" <<'INSIDE'
set -euo pipefail
shot=$1
menus=$2
shift 2
export QT_QPA_PLATFORM=xcb
setsid "$@" >"$shot.out" 2>"$shot.log" &
pid=$!
trap 'kill -- "-$pid" 2>/dev/null || true; wait "$pid" 2>/dev/null || true' EXIT
want='"ミルトナ - sample.zip"'
id=
for _ in $(seq 300); do
  if ! kill -0 "$pid" 2>/dev/null; then
    # Another Xvfb on the same machine can take the display number between xvfb-run's choice and
    # the window's start: that is the test bed's race, tried again outside.
    grep -q 'could not connect to display' "$shot.log" && exit 3
    echo "FAIL: $* ended early" >&2
    cat "$shot.out" "$shot.log" >&2
    exit 1
  fi
  id=$(xwininfo -root -tree | grep -F "$want" | awk '{print $1; exit}' || true)
  [ -n "$id" ] && break
  sleep 0.1
done
if [ -z "$id" ]; then
  echo "FAIL: $*: no window captioned $want; top-level windows:" >&2
  xwininfo -root -tree | grep -F '"' >&2 || true
  exit 1
fi
sleep 0.5  # the scan has ended; let the last rows paint
import -window root "$shot-screen.png"
import -window "$id" "$shot-window.png"
[ "$menus" = menus ] || exit 0

# window_with CAPTION: the id of the top-level window with that caption, waited for up to 20 s.
window_with() {
  local found
  for _ in $(seq 200); do
    found=$(xwininfo -root -tree | grep -F "\"$1\"" | awk '{print $1; exit}' || true)
    [ -n "$found" ] && { echo "$found"; return 0; }
    sleep 0.1
  done
  echo "FAIL: no window captioned \"$1\"; top-level windows:" >&2
  xwininfo -root -tree | grep -F '"' >&2 || true
  return 1
}
# gone CAPTION: waits up to 20 s for no window with that caption to be left.
gone() {
  for _ in $(seq 200); do
    xwininfo -root -tree | grep -qF "\"$1\"" || return 0
    sleep 0.1
  done
  echo "FAIL: the window captioned \"$1\" stays" >&2
  return 1
}
# keys WINDOW KEY...: each key to the window, which gets the focus first (there is no window manager).
keys() {
  local target=$1
  shift
  xdotool windowfocus --sync "$target"
  for key in "$@"; do
    xdotool key "$key"
    sleep 0.2  # a menu opens between the keys
  done
}
keys "$id" alt+h c
window_with "ミルトナ ヘルプ" >/dev/null
echo "ヘルプ → ミルトナ ヘルプ opened the help window"
keys "$id" alt+h a
about=$(window_with "バージョン情報")
echo "ヘルプ → バージョン情報 showed its box"
keys "$about" Return
gone "バージョン情報"
# ファイル → 終了 ends the program; the open help window must not keep it running.
keys "$id" alt+f x
for _ in $(seq 200); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
if kill -0 "$pid" 2>/dev/null; then
  echo "FAIL: the program still runs after 終了 with the help window open" >&2
  exit 1
fi
status=0
wait "$pid" || status=$?
[ "$status" -eq 0 ] || { echo "FAIL: the program ended with status $status" >&2; cat "$shot.log" >&2; exit 1; }
gone "ミルトナ ヘルプ"
echo "ファイル → 終了 ended the program and closed the help window"
INSIDE

# under_x SHOT COMMAND...
under_x() {
  local try status
  for try in 1 2 3; do
    status=0
    xvfb-run -a -s "-screen 0 1024x768x24" bash "$work/inside.sh" "$@" || status=$?
    [ "$status" -eq 3 ] || break
    echo "the X server went away before the window connected (try $try)" >&2
  done
  [ "$status" -eq 0 ] || exit "$status"
}

under_x "$work/direct" menus "$velmor" "$work/sample.zip"
# A blank grab has no spread of grey; a window with a tool bar, rows and text has plenty.
for shot in direct-screen direct-window; do
  sd=$(identify -colorspace Gray -format '%[fx:standard_deviation]' "$work/$shot.png")
  size=$(identify -format '%wx%h' "$work/$shot.png")
  echo "$shot: $size, grey standard deviation $sd"
  awk -v sd="$sd" 'BEGIN { exit !(sd > 0.03) }' || { echo "FAIL: the $shot grab is blank" >&2; exit 1; }
done
if [ -n "${VELMOR_SMOKE_KEEP:-}" ]; then cp "$work/direct-window.png" "$VELMOR_SMOKE_KEEP"; fi

# The run command over this build (no package check, no second build), with no argument.
TMPDIR=$work under_x "$work/run" - env VELMOR_SKIP_SETUP=1 VELMOR_BUILD_DIR="$build" bash "$src/run.sh"
grep -q '^Sample archive copied to ' "$work/run.out" || { echo "FAIL: run.sh named no copy" >&2; exit 1; }
echo "run.sh opened the window on its copy of the sample"
