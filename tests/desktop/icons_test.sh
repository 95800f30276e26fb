#!/usr/bin/env bash
# The window's bundled pictures and the program's icon: each renders at 16 and 48 pixels (the tool bar's
# size and the menu entry's) and draws something, so the tool bar never falls back to an empty button.
# Usage: icons_test.sh SOURCE_DIR
set -euo pipefail
icons=$1/src/ui/icons
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
names=(open select-all change-entries change-archive exit about help velmor)
for name in "${names[@]}"; do
  svg=$icons/$name.svg
  [ -f "$svg" ] || fail "$name.svg is missing"
  if [ -f "$icons/icons.qrc" ]; then
    grep -qF "<file>$name.svg</file>" "$icons/icons.qrc" || fail "$name.svg is not in icons.qrc"
  fi
  for px in 16 48; do
    # On white, an empty or flat picture has no spread of greys; a drawn one has plenty.
    rsvg-convert -w "$px" -h "$px" -b white "$svg" -o "$work/$name-$px.png" ||
      fail "$name.svg does not render at $px px"
    spread=$(identify -colorspace Gray -format '%[fx:standard_deviation]' "$work/$name-$px.png")
    awk -v s="$spread" 'BEGIN { exit !(s > 0.1) }' || fail "$name.svg at $px px is blank (grey spread $spread)"
  done
done
echo "${#names[@]} pictures render at 16 and 48 px"
