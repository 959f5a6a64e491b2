#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each for SECONDS (default 60). A finding
# is saved in build-fuzz/findings/ and fails the run; copy it to
# tests/fuzz/regressions/<target>/ so that every test run replays it from then on.
set -euo pipefail
seconds=${1:-60}
cd "$(dirname "$0")/.."

CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DLARKSPAN_BUILD_FUZZERS=ON \
  -DLARKSPAN_BUILD_TESTS=OFF -DLARKSPAN_BUILD_WINDOW=OFF >/dev/null
cmake --build build-fuzz -j "$(nproc)" --target fuzz_field_helpers fuzz_line_file fuzz_line_rules

mkdir -p build-fuzz/findings
status=0
for target in field_helpers line_file line_rules; do
  corpus=build-fuzz/corpus/$target
  mkdir -p "$corpus"
  log=build-fuzz/findings/$target.log
  if build-fuzz/tests/fuzz_$target -max_total_time="$seconds" -timeout=10 -print_final_stats=1 \
    -artifact_prefix="build-fuzz/findings/$target-" "$corpus" "tests/fuzz/corpus/$target" >"$log" 2>&1; then
    runs=$(grep -m1 'stat::number_of_executed_units' "$log" | awk '{print $2}')
    echo "fuzz $target: ${runs:-?} executions in ${seconds}s, no finding"
  else
    echo "fuzz $target: FINDING (see $log and build-fuzz/findings/)" >&2
    tail -n 30 "$log" >&2
    status=1
  fi
done
exit $status
