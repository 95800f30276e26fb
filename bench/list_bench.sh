#!/usr/bin/env bash
# Benchmark of `velmor-cli list` and `list --json`. Generates the archives once into a cache
# outside the repository (VELMOR_BENCH_CACHE, /var/tmp/velmor-bench by default; about 1.2 GB),
# builds velmor-cli when needed (VELMOR_CLI names another binary), then times it against unzip,
# bsdtar, 7-Zip and lhasa on the same files, and the JSON form against the plain one. Not run
# by CI.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
for tool in unzip bsdtar 7zz lhasa python3 /usr/bin/time; do
  command -v "$tool" >/dev/null || { echo "missing: $tool" >&2; exit 1; }
done

mapfile -t archives < <(python3 "$here/make_archives.py" "$cache")
# The LZH archive is written by hand here: lhasa checks every header and CRC of it.
lhasa t "${archives[2]}" >/dev/null
python3 "$here/time_listing.py" "$cli" "${archives[@]}"
