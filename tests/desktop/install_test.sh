#!/usr/bin/env bash
# Installs the build into a temporary DESTDIR and checks what a desktop needs is there and valid, then
# makes the Debian package and checks the runtime packages it depends on.
# Usage: install_test.sh BUILD_DIR WITH_WINDOW(0|1)
set -euo pipefail
build=$(cd "$1" && pwd)
with_window=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

DESTDIR="$work/root" cmake --install "$build" --prefix /usr >"$work/install.log"
root="$work/root/usr"
expected=(bin/velmor-cli share/applications/velmor.desktop share/icons/hicolor/scalable/apps/velmor.svg
  share/man/man1/velmor-cli.1 share/bash-completion/completions/velmor-cli)
[ "$with_window" = 1 ] && expected+=(bin/velmor bin/velmor.chm)
for f in "${expected[@]}"; do
  [ -e "$root/$f" ] || fail "not installed: $f"
done
[ -x "$root/bin/velmor-cli" ] || fail "velmor-cli is not executable"

# The manual page renders without a warning, and says what the options of build pipelines do.
page="$root/share/man/man1/velmor-cli.1"
warnings=$(MANWIDTH=80 man --warnings -l "$page" 2>&1 >"$work/page.txt") || fail "man -l velmor-cli.1"
[ -z "$warnings" ] || fail "the manual page has warnings: $warnings"
groff -ww -man -z "$page" 2>&1 | grep . && fail "groff warns about the manual page"
for word in --source-date-epoch --utc --clamp SOURCE_DATE_EPOCH 'EXIT STATUS'; do
  grep -qF -- "$word" "$work/page.txt" || fail "the manual page does not mention $word"
done

# The completion offers the commands, a command's options, and archive names before other files.
mkdir -p "$work/files/dist"
touch "$work/files/dist/app.jar" "$work/files/dist/app.ZIP" "$work/files/dist/notes.txt"
completions=$(cd "$work/files" && bash -c '
  compopt() { :; }  # outside of a completion, compopt has nothing to set
  source "$1"
  complete_words() { COMP_WORDS=("$@"); COMP_CWORD=$(($# - 1)); COMPREPLY=(); _velmor_cli
    printf "%s\\n" "${COMPREPLY[@]}" | LC_ALL=C sort | paste -sd " "; }
  complete_words velmor-cli se
  complete_words velmor-cli set-time --c
  complete_words velmor-cli touch --s
  complete_words velmor-cli set-time --all dist/
  complete_words velmor-cli list dist/n
' _ "$root/share/bash-completion/completions/velmor-cli")
expected_completions=$'set-time\n--clamp\n--source-date-epoch\ndist/app.ZIP dist/app.jar\ndist/notes.txt'
[ "$completions" = "$expected_completions" ] || fail "completions: $completions"

desktop="$root/share/applications/velmor.desktop"
desktop-file-validate "$desktop" || fail "velmor.desktop does not validate"
# What "Open with" reads: the command with its file argument, the icon, and every archive type.
grep -qx 'Exec=velmor %f' "$desktop" || fail "Exec line"
grep -qx 'Icon=velmor' "$desktop" || fail "Icon line"
grep -qx 'Name\[ja\]=ミルトナ' "$desktop" || fail "Japanese name"
grep -q '^Comment\[ja\]=.' "$desktop" || fail "Japanese comment"
mime=$(sed -n 's/^MimeType=//p' "$desktop")
for t in application/zip application/x-lha application/x-lzh-compressed application/x-ms-dos-executable \
  application/vnd.microsoft.portable-executable; do
  [[ ";$mime" == *";$t;"* ]] || fail "MimeType lacks $t"
done
rsvg-convert -w 48 -h 48 "$root/share/icons/hicolor/scalable/apps/velmor.svg" -o "$work/icon.png" ||
  fail "the icon does not render"

(cd "$work" && cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work/pkg" >"$work/cpack.log" 2>&1) ||
  { cat "$work/cpack.log" >&2; fail "cpack -G DEB"; }
deb=$(find "$work/pkg" -maxdepth 1 -name '*.deb' | head -n 1)
[ -n "$deb" ] || fail "no .deb made"
depends=$(dpkg-deb -f "$deb" Depends)
echo "Depends: $depends"
need=(libc6 libstdc++6 libqt6svg6 qt6-translations-l10n breeze-icon-theme fonts-ipafont-gothic)
[ "$with_window" = 1 ] && need+=(libqt6widgets6 libqt6gui6 libqt6core6)
# The package names alone, one a line, without versions or alternatives.
names=$(tr ',|' '\n\n' <<<"$depends" | sed 's/(.*//; s/[[:space:]]//g')
for p in "${need[@]}"; do
  grep -qxF -- "$p" <<<"$names" || fail "the package does not depend on $p"
done
files=$(dpkg-deb -c "$deb")
for f in "${expected[@]}"; do
  grep -q "\./usr/$f\$" <<<"$files" || fail "the package lacks /usr/$f"
done
echo "installed and packaged: ${#expected[@]} files, $(basename "$deb")"
