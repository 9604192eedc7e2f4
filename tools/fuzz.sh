#!/usr/bin/env bash
# Runs the fuzz targets of the sanitizer build, each from its corpus in tests/fuzz/corpus for
# SECONDS (default 3), FUZZ_JOBS (default 2) at a time. New inputs go to a scratch folder; a
# finding is kept in build-asan/fuzz-findings/ and fails the run.
#   tools/fuzz.sh [SECONDS] [TARGET...]     (tools/build-asan.sh first)
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
secs="${1:-3}"
shift || true
bin="$top/build-asan/tests/fuzz"
findings="$top/build-asan/fuzz-findings"
mkdir -p "$findings"
targets=("$@")
[ "${#targets[@]}" -gt 0 ] || mapfile -t targets < "$top/build-asan/fuzz_targets.txt"

# One target: its log in the findings folder, its verdict in the log's last line.
run_one() {
  local t="$1" scratch log
  scratch="$(mktemp -d)"
  log="$findings/$t.log"
  if "$bin/$t" -max_total_time="$secs" -timeout=10 -rss_limit_mb=2048 \
       -dict="$top/tests/fuzz/vesk.dict" -artifact_prefix="$findings/$t-" -print_final_stats=1 \
       "$scratch" "$top/tests/fuzz/corpus/$t" >"$log" 2>&1; then
    echo "VERDICT ok" >>"$log"
  else
    echo "VERDICT finding" >>"$log"
  fi
  rm -rf "$scratch"
}

jobs="${FUZZ_JOBS:-2}"
running=0
for t in "${targets[@]}"; do
  run_one "$t" &
  running=$((running + 1))
  if [ "$running" -ge "$jobs" ]; then
    wait -n || true
    running=$((running - 1))
  fi
done
wait

passed=0 failed=0
for t in "${targets[@]}"; do
  log="$findings/$t.log"
  if [ "$(tail -n 1 "$log")" = "VERDICT ok" ]; then
    echo "fuzz $t: $(grep -E '^stat::number_of_executed_units' "$log" | awk '{print $2}') runs, no finding"
    passed=$((passed + 1))
  else
    echo "fuzz $t: FINDING (log $log)"
    grep -E -A25 '^==[0-9]+==|runtime error|ERROR: libFuzzer' "$log" | head -60 || true
    failed=$((failed + 1))
  fi
done
echo "fuzz: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
