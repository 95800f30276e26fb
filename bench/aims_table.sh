#!/usr/bin/env bash
# One table of velmor-cli's speed and memory aims beside unzip, bsdtar, 7-Zip and lhasa, from
# one run. Generates the archives once into the cache (VELMOR_BENCH_CACHE, /var/tmp/velmor-bench
# by default; about 1.7 GB) and rewrites copies of them there. With VELMOR_BASELINE_CLI naming an
# earlier velmor-cli, the rows against an earlier build are measured too; the window's rows when
# the window is built. Not run by CI.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
for tool in unzip bsdtar 7zz lhasa python3 strace /usr/bin/time; do
  command -v "$tool" >/dev/null || { echo "missing: $tool" >&2; exit 1; }
done

mapfile -t archives < <(python3 "$here/make_archives.py" "$cache" small-100k.zip big-1g-descriptors.zip \
  level2-50k.lzh small-1m.zip large-100m.lzh)
window_bench=()
if cmake --build "$repo/build" --target velmor-window-bench >/dev/null 2>&1; then
  window_bench=("$repo/build/bench/velmor-window-bench")
fi
python3 "$here/aims_table.py" "$cli" "$cache/work" "${archives[@]}" "${window_bench[@]}"
