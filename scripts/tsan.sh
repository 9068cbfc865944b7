#!/usr/bin/env bash
# The suites whose code runs threads, in a ThreadSanitizer build (tree
# build-tsan/, or $TAVRIN_TSAN_BUILD_DIR): the common library (threads, pool,
# events, ZeroMQ, the CAN sender), the map engine (map scenes and the data
# manager, loaded from several threads), map synchronisation (its result
# callback is set and read on different threads), map matching (its worker)
# and the horizon provider (its worker and the send queue's), route
# calculation and the map display; the drive simulation (QSimulation's
# thread); the 3D data suites under mapview (the codec's and the 3D map
# provider's pool workers) with the map view's; the app suites (the ADASIS
# page provider's worker, and the whole engine under the window). The common
# library's suite holds the simulation's path store (one writer, several
# readers). Add each label here as threads of its own land in it.
#
#   scripts/tsan.sh [ctest args...]     default: -L "$labels" (below)
#
# TAVRIN_JOBS sets the build and test parallelism (default: the cores this
# process may use). Suppressions (scripts/tsan.supp) cover system libraries
# only.
set -euo pipefail

top=$(cd "$(dirname "$0")/.." && pwd)
build=${TAVRIN_TSAN_BUILD_DIR:-$top/build-tsan}
jobs=${TAVRIN_JOBS:-$(nproc)}
"$top/scripts/setup.sh" --no-build
cmake -S "$top" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTAVRIN_TSAN=ON -DTAVRIN_SANITIZE=OFF -DTAVRIN_BENCH=OFF
cmake --build "$build" -j"$jobs"

# Qt, WebEngine and Mesa are not instrumented: their own threads (Qt's D-Bus
# and X event threads, Mesa's llvmpipe workers) synchronise through atomics
# and futexes that are invisible here, so what those libraries do through the
# intercepted calls (allocation, memcmp, mutex and condition set-up) is not
# checked (ignore_noninstrumented_modules); our code's accesses all are.
export TSAN_OPTIONS=${TSAN_OPTIONS:-halt_on_error=1:second_deadlock_stack=1:ignore_noninstrumented_modules=1:suppressions=$top/scripts/tsan.supp}
export XDG_RUNTIME_DIR=${XDG_RUNTIME_DIR:-$(mktemp -d /tmp/tavrin-xdg.XXXXXX)}
chmod 700 "$XDG_RUNTIME_DIR"
cd "$build"
labels='common|mapengine|mapsync|mapmatching|routecalculation|horizonprovider|mapdisplay|simulation|mapview|app'
# The window suites need the screen size of scripts/test.sh, and a server
# that does not reset when its last client leaves.
xvfb=(xvfb-run -a -s "-screen 0 1600x1200x24 -noreset")
if [ $# -eq 0 ]; then
  "${xvfb[@]}" ctest --output-on-failure -j"$jobs" -L "$labels"
else
  "${xvfb[@]}" ctest --output-on-failure -j"$jobs" "$@"
fi
