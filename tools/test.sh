#!/usr/bin/env bash
# Builds everything and runs every test, headless: the normal build and the sanitizer build
# (clang, AddressSanitizer and UBSan), each through ctest and each test program once whole in
# one process, then every fuzz target a few seconds from its corpus. Any finding fails the run.
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
bash "$top/tools/build.sh"
bash "$top/tools/build-asan.sh"
export QT_QPA_PLATFORM=offscreen
export UBSAN_OPTIONS="print_stacktrace=1"
export LSAN_OPTIONS="suppressions=$top/tools/lsan.supp"
for b in build build-asan; do
  echo "== $b: ctest"
  (cd "$top/$b" && ctest --output-on-failure --timeout 120 --parallel "$(nproc)")
  for t in $(find "$top/$b/tests" -maxdepth 1 -type f -executable -name '*_tests' | sort); do
    echo "== $b: $(basename "$t") whole"
    "$t" --gtest_brief=1
  done
done
echo "== fuzz targets"
bash "$top/tools/fuzz.sh" 3
