#!/usr/bin/env bash
# The real window under a real X server (Xvfb, the xcb platform, not offscreen): it opens a real archive
# given on the command line, its caption tells the scan has ended, and what it draws is not blank.
# Usage: window_smoke_test.sh VELMOR SOURCE_DIR
set -euo pipefail
velmor=$1
src=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
for tool in xvfb-run xauth xwininfo import identify; do
  command -v "$tool" >/dev/null || { echo "FAIL: $tool is missing (deps/debian-packages.txt)" >&2; exit 1; }
done
cp "$src/samples/sample.zip" "$work/sample.zip"

cat >"$work/inside.sh" <<'INSIDE'
set -euo pipefail
velmor=$1 work=$2
export QT_QPA_PLATFORM=xcb
"$velmor" "$work/sample.zip" 2>"$work/velmor.log" &
pid=$!
trap 'kill "$pid" 2>/dev/null || true; wait "$pid" 2>/dev/null || true' EXIT
want='"ミルトナ - sample.zip"'
id=
for _ in $(seq 300); do
  if ! kill -0 "$pid" 2>/dev/null; then
    # Another Xvfb on the same machine can take the display number between xvfb-run's choice and
    # the window's start: that is the test bed's race, tried again outside.
    grep -q 'could not connect to display' "$work/velmor.log" && exit 3
    echo "FAIL: velmor ended early" >&2
    cat "$work/velmor.log" >&2
    exit 1
  fi
  id=$(xwininfo -root -tree | grep -F "$want" | awk '{print $1; exit}' || true)
  [ -n "$id" ] && break
  sleep 0.1
done
if [ -z "$id" ]; then
  echo "FAIL: no window captioned $want; top-level windows:" >&2
  xwininfo -root -tree | grep -F '"' >&2 || true
  exit 1
fi
sleep 0.5  # the scan has ended; let the last rows paint
import -window root "$work/screen.png"
import -window "$id" "$work/window.png"
INSIDE
for try in 1 2 3; do
  status=0
  xvfb-run -a -s "-screen 0 1024x768x24" bash "$work/inside.sh" "$velmor" "$work" || status=$?
  [ "$status" -eq 3 ] || break
  echo "the X server went away before the window connected (try $try)" >&2
done
[ "$status" -eq 0 ] || exit "$status"

# A blank grab has no spread of grey; a window with a tool bar, rows and text has plenty.
for shot in screen window; do
  sd=$(identify -colorspace Gray -format '%[fx:standard_deviation]' "$work/$shot.png")
  size=$(identify -format '%wx%h' "$work/$shot.png")
  echo "$shot: $size, grey standard deviation $sd"
  awk -v sd="$sd" 'BEGIN { exit !(sd > 0.03) }' || { echo "FAIL: the $shot grab is blank" >&2; exit 1; }
done
if [ -n "${VELMOR_SMOKE_KEEP:-}" ]; then cp "$work/window.png" "$VELMOR_SMOKE_KEEP"; fi
