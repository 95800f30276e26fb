#!/usr/bin/env bash
# Benchmark of `velmor-cli list` on crafted LZH files: candidate headers that overlap, fail
# late or hold chains that run far, as an attacker would write them, beside a real LZH
# archive of the same size. Generates the files once into the cache (VELMOR_BENCH_CACHE,
# /var/tmp/velmor-bench by default; VELMOR_CRAFTED_MIB MiB each, 100 by default), builds
# velmor-cli when needed (VELMOR_CLI names another binary), and prints MB/s and peak memory
# for each file. A run that takes longer than VELMOR_CRAFTED_TIMEOUT seconds (60) is stopped
# and shown as such. Not run by CI.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
for tool in lhasa python3 /usr/bin/time; do
  command -v "$tool" >/dev/null || { echo "missing: $tool" >&2; exit 1; }
done

mapfile -t files < <(python3 "$here/make_crafted_lzh.py" "$cache" "${VELMOR_CRAFTED_MIB:-100}")
# The real archive is written by hand: lhasa checks every header and CRC of it.
for file in "${files[@]}"; do
  case "$file" in *-real-*) lhasa t "$file" >/dev/null ;; esac
done
python3 "$here/time_crafted.py" --timeout "${VELMOR_CRAFTED_TIMEOUT:-60}" "$cli" "${files[@]}"
