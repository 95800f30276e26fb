#!/usr/bin/env bash
# ./run.sh: the choice between the window and velmor-cli, and the path without a display, run over an
# already built tree (VELMOR_SKIP_SETUP) so nothing is built twice.
# Usage: run_script_test.sh SOURCE_DIR BUILD_DIR WITH_WINDOW(0|1)
set -euo pipefail
src=$1
build=$2
with_window=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export TMPDIR=$work  # the sample's temporary copies land here and go with it
fail() { echo "FAIL: $*" >&2; exit 1; }

# shellcheck source=../../scripts/run-mode.sh
. "$src/scripts/run-mode.sh"
# DISPLAY | WAYLAND_DISPLAY | arguments | mode
cases=(
  ":0||sample.zip|window"
  ":0|||window"
  "|wayland-0||window"
  "|||no-display"
  "||a.zip|no-display"
  "||list a.zip|cli"
  ":0||set-time --all a.zip|cli"
  "||touch a.zip|cli"
  ":0||--help|cli"
  "||--version|cli"
  ":0||listing.zip|window"
)
for c in "${cases[@]}"; do
  IFS='|' read -r d w args want <<<"$c"
  # shellcheck disable=SC2086  # the arguments column is split on purpose
  got=$(DISPLAY=$d WAYLAND_DISPLAY=$w velmor_run_mode $args)
  [ "$got" = "$want" ] || fail "DISPLAY='$d' WAYLAND_DISPLAY='$w' args='$args': $got, want $want"
done

cli="$build/src/cli/velmor-cli"
expected=$("$cli" list "$src/samples/sample.zip")
[ -n "$expected" ] || fail "velmor-cli lists nothing in the sample"
run() { env VELMOR_SKIP_SETUP=1 VELMOR_BUILD_DIR="$build" "$@" >"$work/out" 2>"$work/err"; }
no_display=(env -u DISPLAY -u WAYLAND_DISPLAY)

# check_listed WHAT: one line on standard error naming the missing display, the listing on standard output.
check_listed() {
  [ "$(wc -l <"$work/err")" -eq 1 ] || { cat "$work/err" >&2; fail "$1: not one line on standard error"; }
  grep -q '^No display' "$work/err" || fail "$1: the line does not say there is no display"
  grep -qxF -- "$(head -n 1 <<<"$expected")" "$work/out" || { cat "$work/out" >&2; fail "$1: sample not listed"; }
  [ "$(tail -n "$(wc -l <<<"$expected")" "$work/out")" = "$expected" ] || fail "$1: listing differs from velmor-cli"
}

run "${no_display[@]}" bash "$src/run.sh" || fail "no display, no argument: exit $?"
check_listed "no display, no argument"
grep -q '^Sample archive copied to ' "$work/out" || fail "the sample copy is not named"
cmp -s "$src/samples/sample.zip" "$(find "$work" -name sample.zip | head -n 1)" || fail "no copy of the sample"

cp "$src/samples/sample.zip" "$work/mine.zip"
run "${no_display[@]}" bash "$src/run.sh" "$work/mine.zip" || fail "no display, archive: exit $?"
check_listed "no display, archive argument"

# A command word runs velmor-cli whatever the display.
run env DISPLAY=:0 bash "$src/run.sh" list "$work/mine.zip" || fail "list: exit $?"
[ "$(cat "$work/out")" = "$expected" ] || fail "run.sh list differs from velmor-cli list"
[ ! -s "$work/err" ] || fail "run.sh list wrote to standard error"

if [ "$with_window" = 1 ]; then
  # A display named but not there: the window cannot connect, and the listing follows instead.
  n=90
  while [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ]; do n=$((n + 1)); done
  run timeout 60 env -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM DISPLAY=":$n" bash "$src/run.sh" "$work/mine.zip" ||
    fail "absent display: exit $?"
  check_listed "absent display :$n"
fi
echo "run.sh: ${#cases[@]} decisions and the paths without a display checked"
