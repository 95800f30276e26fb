#!/usr/bin/env bash
# Installs what is missing, builds, and runs velmor-cli: `./run.sh ARCHIVE` lists it,
# `./run.sh COMMAND ...` runs that command (list, set-time, touch, --help). With no argument
# it works on a fresh temporary copy of the sample archive, so nothing of yours is touched.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
"$here/scripts/ensure-deps.sh"
cmake -S "$here" -B "$here/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$here/build" --target velmor-cli >/dev/null
cli="$here/build/src/cli/velmor-cli"

if [ $# -eq 0 ]; then
  copy_dir=$(mktemp -d)
  cp "$here/samples/sample.zip" "$copy_dir/"
  archive="$copy_dir/sample.zip"
  echo "Sample archive copied to $archive"
  echo "Try: $cli list \"$archive\""
  echo "     $cli set-time --time \"2010/05/01 12:34:57\" --all \"$archive\""
  echo
  exec "$cli" list "$archive"
fi
case "$1" in
  list | set-time | touch | help | --help | -h | --version) exec "$cli" "$@" ;;
  *) exec "$cli" list "$@" ;;
esac
