#!/usr/bin/env bash
# Builds the program and starts it on the shipped data folder (the work folder).
# Extra arguments go to the program, e.g. "D" to write the telegram trace Dump.txt.
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
bash "$top/tools/build.sh"
cd "$top/data"
exec "$top/build/src/orvanta-kembarune" "$@"
