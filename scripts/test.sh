#!/usr/bin/env bash
# Sets up what is missing, builds with AddressSanitizer and UndefinedBehaviorSanitizer
# in the tests' own tree build-asan/ (the program's build/ stays optimised and
# without sanitizers) and runs every test under a virtual X display.
#
#   scripts/test.sh [ctest args...]     e.g. scripts/test.sh -L common
set -euo pipefail

top=$(cd "$(dirname "$0")/.." && pwd)
build="$top/build-asan"
"$top/scripts/setup.sh" --build-dir "$build" -DTAVRIN_SANITIZE=ON -DTAVRIN_TSAN=OFF

export XDG_RUNTIME_DIR=${XDG_RUNTIME_DIR:-$(mktemp -d /tmp/tavrin-xdg.XXXXXX)}
chmod 700 "$XDG_RUNTIME_DIR"
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$top/scripts/lsan.supp}

cd "$build"
# -noreset: the server would otherwise reset (refusing connections) each time
# its last client leaves, and a test program starting then could not connect.
# A test that fails is run once more before it counts as failed: under a full
# parallel load the leak checker's exit-time tracer now and then faults after a
# test has passed, and the ZeroMQ peer tests can miss their time budget. A
# test that fails twice fails the run.
xvfb-run -a -s "-screen 0 1600x1200x24 -noreset" \
  ctest --output-on-failure --repeat until-pass:2 -j"$(nproc)" "$@"
