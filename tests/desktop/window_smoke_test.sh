#!/usr/bin/env bash
# The real window under a real X server (Xvfb, the xcb platform, not offscreen): started on a real archive,
# its caption tells the scan has ended, and what it draws is not blank. Then ./run.sh with no argument, as a
# new user starts it, opens the window on its copy of the sample.
# Usage: window_smoke_test.sh VELMOR SOURCE_DIR BUILD_DIR
set -euo pipefail
velmor=$1
src=$2
build=$(cd "$3" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
for tool in xvfb-run xauth xwininfo import identify setsid; do
  command -v "$tool" >/dev/null || { echo "FAIL: $tool is missing (deps/debian-packages.txt)" >&2; exit 1; }
done
cp "$src/samples/sample.zip" "$work/sample.zip"

# inside.sh SHOT COMMAND...: starts COMMAND in a process group of its own, waits for the window captioned
# "ミルトナ - sample.zip", grabs the screen and that window into SHOT-screen.png and SHOT-window.png.
cat >"$work/inside.sh" <<'INSIDE'
set -euo pipefail
shot=$1
shift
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

under_x "$work/direct" "$velmor" "$work/sample.zip"
# A blank grab has no spread of grey; a window with a tool bar, rows and text has plenty.
for shot in direct-screen direct-window; do
  sd=$(identify -colorspace Gray -format '%[fx:standard_deviation]' "$work/$shot.png")
  size=$(identify -format '%wx%h' "$work/$shot.png")
  echo "$shot: $size, grey standard deviation $sd"
  awk -v sd="$sd" 'BEGIN { exit !(sd > 0.03) }' || { echo "FAIL: the $shot grab is blank" >&2; exit 1; }
done
if [ -n "${VELMOR_SMOKE_KEEP:-}" ]; then cp "$work/direct-window.png" "$VELMOR_SMOKE_KEEP"; fi

# The run command over this build (no package check, no second build), with no argument.
TMPDIR=$work under_x "$work/run" env VELMOR_SKIP_SETUP=1 VELMOR_BUILD_DIR="$build" bash "$src/run.sh"
grep -q '^Sample archive copied to ' "$work/run.out" || { echo "FAIL: run.sh named no copy" >&2; exit 1; }
echo "run.sh opened the window on its copy of the sample"
