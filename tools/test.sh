#!/usr/bin/env bash
# Builds everything and runs every test, headless.
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
bash "$top/tools/build.sh"
cd "$top/build"
QT_QPA_PLATFORM=offscreen ctest --output-on-failure --timeout 120 --parallel "$(nproc)"
