#!/usr/bin/env bash
# Installs what is missing, builds, and starts the window: `./run.sh` on a fresh temporary copy of the
# sample archive (nothing of yours is touched), `./run.sh ARCHIVE` on that archive. `./run.sh COMMAND ...`
# runs that command of velmor-cli (list, set-time, touch, --help). Without a display the archive is listed
# with velmor-cli instead.
# VELMOR_BUILD_DIR picks the build folder (default: build); VELMOR_SKIP_SETUP=1 uses it as it is, with no
# package check and no build.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# shellcheck source=scripts/run-mode.sh
. "$here/scripts/run-mode.sh"
build=${VELMOR_BUILD_DIR:-$here/build}

if [ "${VELMOR_SKIP_SETUP:-0}" != 1 ]; then
  "$here/scripts/ensure-deps.sh"
  cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
  targets=(velmor-cli)
  [ -f "$here/src/ui/CMakeLists.txt" ] && targets+=(velmor)
  cmake --build "$build" --target "${targets[@]}" >/dev/null
fi
cli="$build/src/cli/velmor-cli"
gui="$build/src/ui/velmor"

mode=$(velmor_run_mode "$@")
if [ "$mode" = cli ]; then
  exec "$cli" "$@"
fi

if [ $# -eq 0 ]; then
  copy_dir=$(mktemp -d)
  cp "$here/samples/sample.zip" "$copy_dir/"
  archive="$copy_dir/sample.zip"
  echo "Sample archive copied to $archive"
  set -- "$archive"
fi

# list_instead REASON ARCHIVE
list_instead() {
  echo "No display ($1): listing with velmor-cli instead." >&2
  exec "$cli" list "$2"
}

if [ "$mode" = no-display ]; then
  list_instead "DISPLAY and WAYLAND_DISPLAY are unset" "${@: -1}"
fi
if [ ! -x "$gui" ]; then
  echo "The window is not built ($gui): listing with velmor-cli instead." >&2
  exec "$cli" list "${@: -1}"
fi

# Qt's own report of a display it cannot reach is long and ends in an abort: keep the window's standard
# error aside and say it in one line, or pass it on as it was when the window ran.
log=$(mktemp)
trap 'rm -f "$log"' EXIT
status=0
# The braces keep the shell's own "Aborted" line out too.
{ "$gui" "$@" 2>"$log"; } 2>/dev/null || status=$?
if [ "$status" -ne 0 ] && velmor_display_failed "$log"; then
  rm -f "$log"
  list_instead "the window could not connect to ${DISPLAY:-${WAYLAND_DISPLAY-}}" "${@: -1}"
fi
cat "$log" >&2
[ "$status" -le 128 ] || echo "velmor was ended by signal $((status - 128))." >&2
exit "$status"
