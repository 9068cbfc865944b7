#!/usr/bin/env bash
# The whole drive check on demand: sets up and builds what is missing, then
# plans, drives and judges every route of the demo town through the real
# engine (tools/drivecheck/drivecheck.py). It runs at wall-clock speed: with
# four runs at once about 25 minutes.
#
#   scripts/drivecheck.sh [--jobs N] [--only NAME,...] [--keep DIR] [--routes ci]
set -euo pipefail

top=$(cd "$(dirname "$0")/.." && pwd)
"$top/scripts/setup.sh"
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=0}
exec /usr/bin/python3 "$top/tools/drivecheck/drivecheck.py" --build "$top/build" --jobs 4 "$@"
