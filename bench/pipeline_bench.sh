#!/usr/bin/env bash
# Benchmark of what a build pipeline runs: `velmor-cli set-time --source-date-epoch --all` on
# ZIPs of 1,000, 10,000 and 100,000 entries, then `--clamp` on the archive it left, where
# nothing is later than the instant any more. Copies in the cache are rewritten, the
# originals stay as generated. Not run by CI.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

mapfile -t archives < <(python3 "$here/make_archives.py" "$cache" small-1k.zip small-10k.zip small-100k.zip)
copies=()
for archive in "${archives[@]}"; do
  copy="$cache/pipeline-$(basename "$archive")"
  cp "$archive" "$copy"
  copies+=("$copy")
done
python3 "$here/time_pipeline.py" "$cli" "${copies[@]}"
