#!/usr/bin/env bash
# Configures and builds the sanitizer build into build-asan/: clang with AddressSanitizer and
# UBSan (the first finding ends the program), and the libFuzzer targets of tests/fuzz.
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
bash "$top/tools/setup.sh"
launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
cmake -S "$top" -B "$top/build-asan" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -gline-tables-only" \
  -DVESK_SANITIZE=ON "${launcher[@]}" >/dev/null
cmake --build "$top/build-asan" --parallel
