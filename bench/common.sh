# Sourced by the benchmark scripts: the cache folder, and velmor-cli built when VELMOR_CLI
# does not name another binary.
here=$(cd "$(dirname "${BASH_SOURCE[1]}")" && pwd)
repo=$(dirname "$here")
cache=${VELMOR_BENCH_CACHE:-/var/tmp/velmor-bench}
cli=${VELMOR_CLI:-}
if [ -z "$cli" ]; then
  cmake -S "$repo" -B "$repo/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
  cmake --build "$repo/build" --target velmor-cli >/dev/null
  cli="$repo/build/src/cli/velmor-cli"
fi
