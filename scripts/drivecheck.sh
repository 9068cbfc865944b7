#!/usr/bin/env bash
# The whole drive check on demand: sets up and builds what is missing, then
# plans, drives and judges every route of the demo town through the real
# engine (tools/drivecheck/drivecheck.py). It runs at wall-clock speed: with
# four runs at once about 16 minutes.
#
#   scripts/drivecheck.sh [--jobs N] [--only NAME,...] [--keep DIR] [--routes ci]
set -euo pipefail

top=$(cd "$(dirname "$0")/.." && pwd)
# What the check needs of the program's build/: the runner, the Python
# message module, the demo map and the files beside the program.
"$top/scripts/setup.sh" --target tavrin_drivecheck --target tavrin_drivecheck_python --target tavrin_demo_map \
  --target tavrin_runtime_files
exec /usr/bin/python3 "$top/tools/drivecheck/drivecheck.py" --build "$top/build" --jobs 4 "$@"
