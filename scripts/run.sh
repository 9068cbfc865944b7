#!/usr/bin/env bash
# Sets up what is missing, builds, and starts the program on the demo map in
# build/bin (under a virtual X display when there is no DISPLAY).
set -euo pipefail

top=$(cd "$(dirname "$0")/.." && pwd)
"$top/scripts/setup.sh"

bin="$top/build/bin"
if [ ! -x "$bin/TAVRIN_SDK" ]; then
  echo "run: the program is not built yet; build/bin holds:"
  ls -1 "$bin"
  exit 0
fi

export XDG_RUNTIME_DIR=${XDG_RUNTIME_DIR:-$(mktemp -d /tmp/tavrin-xdg.XXXXXX)}
chmod 700 "$XDG_RUNTIME_DIR"
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=0}
cd "$bin"
if [ -z "${DISPLAY:-}" ]; then
  exec xvfb-run -a -s "-screen 0 1600x1200x24" ./TAVRIN_SDK "$@"
fi
exec ./TAVRIN_SDK "$@"
