#!/usr/bin/env bash
# The concurrency tests in a ThreadSanitizer build (tree build-tsan/).
#
#   scripts/tsan.sh [ctest args...]     default: the common label
set -euo pipefail

top=$(cd "$(dirname "$0")/.." && pwd)
"$top/scripts/setup.sh" --no-build
cmake -S "$top" -B "$top/build-tsan" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTAVRIN_TSAN=ON -DTAVRIN_SANITIZE=OFF -DTAVRIN_BENCH=OFF
cmake --build "$top/build-tsan" -j"$(nproc)"

export TSAN_OPTIONS=${TSAN_OPTIONS:-halt_on_error=1:second_deadlock_stack=1}
export XDG_RUNTIME_DIR=${XDG_RUNTIME_DIR:-$(mktemp -d /tmp/tavrin-xdg.XXXXXX)}
cd "$top/build-tsan"
if [ $# -eq 0 ]; then set -- -L common; fi
xvfb-run -a ctest --output-on-failure -j"$(nproc)" "$@"
