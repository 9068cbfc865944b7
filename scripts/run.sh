#!/usr/bin/env bash
# Sets up what is missing, builds the program where needed, and starts it on
# the demo map in build/bin (under a virtual X display when there is no
# DISPLAY). build/ is the optimised build without sanitizers; the tests build
# their own tree beside it (scripts/test.sh). With nothing changed since the
# last run it neither configures nor compiles.
set -euo pipefail

top=$(cd "$(dirname "$0")/.." && pwd)
"$top/scripts/setup.sh" --target TAVRIN_SDK

bin="$top/build/bin"
if [ ! -x "$bin/TAVRIN_SDK" ]; then
  echo "run: the program is not built yet; build/bin holds:"
  ls -1 "$bin"
  exit 0
fi

export XDG_RUNTIME_DIR=${XDG_RUNTIME_DIR:-$(mktemp -d /tmp/tavrin-xdg.XXXXXX)}
chmod 700 "$XDG_RUNTIME_DIR"
cd "$bin"
if [ -z "${DISPLAY:-}" ]; then
  exec xvfb-run -a -s "-screen 0 1600x1200x24" ./TAVRIN_SDK "$@"
fi
exec ./TAVRIN_SDK "$@"
