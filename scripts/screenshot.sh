#!/usr/bin/env bash
# Makes docs/window.png, the README's picture of the window: the real program under Xvfb with the xcb
# platform, showing an archive of Japanese names, folders and sizes made for it, two rows ticked and one
# selected.
# VELMOR_BUILD_DIR picks the build folder (default: build; the window is built there when missing).
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${VELMOR_BUILD_DIR:-$here/build}
out=${1:-$here/docs/window.png}
velmor="$build/src/ui/velmor"
if [ ! -x "$velmor" ]; then
  "$here/scripts/ensure-deps.sh"
  cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
  cmake --build "$build" --target velmor >/dev/null
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
archive="$work/旅行の資料.zip"
python3 "$here/scripts/make-showcase-zip.py" "$archive"
# The pickers show the archive file's own time: a fixed one keeps the picture the same from run to run.
TZ=Asia/Tokyo touch -d "2024-03-15 11:00:04" "$archive"

cat >"$work/inside.sh" <<'INSIDE'
set -euo pipefail
velmor=$1 archive=$2 shot=$3
export QT_QPA_PLATFORM=xcb
"$velmor" "$archive" 2>"$shot.log" &
pid=$!
trap 'kill "$pid" 2>/dev/null || true; wait "$pid" 2>/dev/null || true' EXIT
want="\"ミルトナ - $(basename "$archive")\""
id=
for _ in $(seq 300); do
  id=$(xwininfo -root -tree | grep -F "$want" | awk '{print $1; exit}' || true)
  [ -n "$id" ] && break
  sleep 0.1
done
[ -n "$id" ] || { echo "no window captioned $want" >&2; cat "$shot.log" >&2; exit 1; }
sleep 0.5
# As a user would: tick the two photos, then select the second, which loads its time into the pickers.
# Rows are 19 pixels high below a header whose first row is centred at y = 77; the check box is at x = 11.
for row in 3 4; do
  xdotool mousemove --window "$id" 11 $((77 + 19 * row)) click 1
done
xdotool mousemove --window "$id" 120 $((77 + 19 * 4)) click 1
xdotool mousemove --window "$id" 300 330  # the pointer off the list, where no hover shows
sleep 0.5
import -window "$id" "$shot"
INSIDE
mkdir -p "$(dirname "$out")"
TZ=${TZ:-Asia/Tokyo} LC_ALL=${LC_ALL:-C.UTF-8} \
  xvfb-run -a -s "-screen 0 1024x768x24" bash "$work/inside.sh" "$velmor" "$archive" "$work/shot.png"
# Strip the time stamps PNG writers add, so an unchanged window gives an unchanged file.
convert_cmd=/usr/bin/convert
[ -x "$convert_cmd" ] || convert_cmd=convert
"$convert_cmd" "$work/shot.png" -strip "$out"
echo "wrote $out"
