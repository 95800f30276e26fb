#!/usr/bin/env bash
# Benchmark of the window on the 100,000-entry ZIP, offscreen: time until the scan has ended, the
# longest stall of the UI thread meanwhile, a header-click sort by each column, and the change
# command on every row, each beside velmor-cli on the same file in the same run. Uses the cached
# archive (VELMOR_BENCH_CACHE, /var/tmp/velmor-bench by default). Not run by CI.
# Usage: bench/window_bench.sh [RUNS]
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
cmake --build "$repo/build" --target velmor-window-bench >/dev/null
archive=$(python3 "$here/make_archives.py" "$cache" small-100k.zip)
TZ=${TZ:-Asia/Tokyo} QT_QPA_PLATFORM=offscreen "$repo/build/bench/velmor-window-bench" "$cli" "$archive" "${1:-3}"
