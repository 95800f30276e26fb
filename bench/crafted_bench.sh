#!/usr/bin/env bash
# Benchmark of `velmor-cli list` on crafted LZH files: candidate headers that overlap, fail
# late or hold chains that run far, as an attacker would write them, beside a real LZH
# archive of the same size. Generates the files once into the cache (VELMOR_BENCH_CACHE,
# /var/tmp/velmor-bench by default; VELMOR_CRAFTED_MIB MiB each, 100 by default), builds
# velmor-cli when needed (VELMOR_CLI names another binary), and prints MB/s and peak memory
# for each file. A run that takes longer than VELMOR_CRAFTED_TIMEOUT seconds (60) is stopped
# and shown as such. Then the peak memory of every file at each size of VELMOR_CRAFTED_MEMORY_MIB
# ("25 50 100 200" by default, written once too; "" leaves the table out) beside the 32 MB aim:
# a row that grows with the size is memory that grows with the file. Not run by CI.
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

read -ra sizes <<<"${VELMOR_CRAFTED_MEMORY_MIB-25 50 100 200}"
if [ "${#sizes[@]}" -gt 0 ]; then
  files=()
  for mib in "${sizes[@]}"; do
    mapfile -t -O "${#files[@]}" files < <(python3 "$here/make_crafted_lzh.py" "$cache" "$mib")
  done
  echo
  python3 "$here/time_crafted.py" --memory --timeout "${VELMOR_CRAFTED_TIMEOUT:-60}" "$cli" "${files[@]}"
fi
