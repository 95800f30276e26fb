#!/usr/bin/env bash
# Benchmark of the local-time conversions behind `velmor-cli list`: the 50,000-entry LZH
# level-2 archive of the listing benchmark (one conversion per entry) listed with TZ unset
# and with TZ set, timed, and the zone-file lookups (newfstatat calls) counted with strace.
# Both should take the same time. Not run by CI.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
for tool in python3 strace; do
  command -v "$tool" >/dev/null || { echo "missing: $tool" >&2; exit 1; }
done

lzh=$(python3 "$here/make_archives.py" "$cache" level2-50k.lzh)
python3 "$here/time_zone_lookups.py" "$cli" "$lzh"
