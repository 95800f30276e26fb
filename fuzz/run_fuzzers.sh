#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (build-fuzz/) and runs them side by side from the
# seed corpus for as long as asked. What the fuzzers learn goes to fuzz-findings/corpus/; what
# they find (crash-*, timeout-*, oom-*, leak-*) and their logs go to fuzz-findings/run-<time>/.
# Exits non-zero when any target reports a finding.
#
#   fuzz/run_fuzzers.sh --seconds 60            # CI: a minute per target, from the seeds only
#   fuzz/run_fuzzers.sh --seconds 1800 --keep   # a long run that builds on earlier ones
#   fuzz/run_fuzzers.sh --targets scan --seconds 300
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
seconds=60
keep=0
targets=(scan write help version)
while [ $# -gt 0 ]; do
  case "$1" in
    --seconds) seconds=$2; shift 2 ;;
    --keep) keep=1; shift ;;            # start from (and add to) fuzz-findings/corpus/
    --targets) IFS=, read -r -a targets <<< "$2"; shift 2 ;;
    *) echo "usage: $0 [--seconds N] [--keep] [--targets scan,write,help,version]" >&2; exit 2 ;;
  esac
done

build="$root/build-fuzz"
CC=clang CXX=clang++ cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DVELMOR_FUZZ=ON -DVELMOR_BUILD_TESTS=OFF -DVELMOR_BUILD_UI=OFF >/dev/null
build_targets=()
for target in "${targets[@]}"; do build_targets+=("${target}_fuzzer" "${target}_fuzz_replay"); done
cmake --build "$build" -j2 --target "${build_targets[@]}"

findings="$root/fuzz-findings"
run="$findings/run-$(date -u +%Y%m%dT%H%M%SZ)"
mkdir -p "$run"
export TZ=Asia/Tokyo
# Every sanitizer report ends the run; leaks are findings too.
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1

pids=()
for target in "${targets[@]}"; do
  if [ "$keep" = 1 ]; then
    work="$findings/corpus/$target"
  else
    work="$run/corpus-$target"
  fi
  mkdir -p "$work" "$run/$target"
  # -timeout: a single input that takes 10 s is a hang; the seeds are read, never written.
  "$build/fuzz/${target}_fuzzer" "$work" "$root/fuzz/corpus/$target" \
    -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
    -artifact_prefix="$run/$target/" >"$run/$target.log" 2>&1 &
  pids+=($!)
done

status=0
for i in "${!targets[@]}"; do
  target=${targets[$i]}
  if ! wait "${pids[$i]}"; then status=1; fi
  found=$(find "$run/$target" -maxdepth 1 -type f | wc -l)
  [ "$found" -eq 0 ] || status=1
  echo "== $target: $(grep -E '^(stat::number_of_executed_units|stat::average_exec_per_sec|stat::new_units_added)' "$run/$target.log" | tr '\n' ' ')"
  grep -E '^#[0-9]+ +DONE' "$run/$target.log" | tail -1 || true
  if [ "$found" -ne 0 ]; then
    echo "== $target found $found input(s) in $run/$target (replay: $build/fuzz/${target}_fuzz_replay FILE):"
    ls "$run/$target"
    grep -E 'ERROR|invariant broken|SUMMARY' "$run/$target.log" | head -20
  fi
done
exit $status
