#!/usr/bin/env bash
# Benchmark of `velmor-cli set-time --all` beside `velmor-cli list` on the same archives:
# the 100,000-entry ZIP and the 50,000-entry LZH of the listing benchmark, rewritten on
# copies kept in the cache (the originals stay as generated). Not run by CI.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

mapfile -t archives < <(python3 "$here/make_archives.py" "$cache")
copies=()
for archive in "${archives[0]}" "${archives[2]}"; do
  copy="$cache/rewrite-$(basename "$archive")"
  cp "$archive" "$copy"
  copies+=("$copy")
done
python3 "$here/time_set_time.py" "$cli" "${copies[@]}"
