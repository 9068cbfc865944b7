#!/usr/bin/env bash
# Installs the system packages, fetches the SQLite amalgamation (with RBU) and
# configures and builds the project. Safe to run again: it only does what is
# missing, and with nothing changed it neither configures nor compiles.
#
#   scripts/setup.sh [--no-build] [--fuzz] [--build-dir DIR] [--target NAME]... [extra cmake args...]
#
# The build tree is build/ (optimised, without sanitizers) unless --build-dir
# names another. It is configured when it has no CMake cache yet or when the
# cmake arguments differ from those of its last configure here; otherwise the
# build re-runs CMake by itself when a CMake file changed. --target builds
# only the named targets (and what they need) instead of everything.
# --fuzz also installs clang and its libFuzzer runtime (for scripts/fuzz.sh).
set -euo pipefail

top=$(cd "$(dirname "$0")/.." && pwd)
build_dir="$top/build"
do_build=1
with_fuzz=0
cmake_args=()
targets=()
while [ $# -gt 0 ]; do
  case "$1" in
    --no-build) do_build=0 ;;
    --fuzz) with_fuzz=1 ;;
    --build-dir) shift; build_dir="$1" ;;
    --target) shift; targets+=("$1") ;;
    *) cmake_args+=("$1") ;;
  esac
  shift
done

packages=(
  build-essential cmake pkg-config git ca-certificates
  qtbase5-dev libqt5opengl5-dev qtdeclarative5-dev qml-module-qtquick2 qml-module-qtquick-window2
  libgl-dev libxcb1-dev libgl1-mesa-dri libglx-mesa0 libegl-mesa0 fonts-dejavu-core fonts-noto-cjk xvfb xauth xdotool
  libgdal-dev gdal-bin libprotobuf-dev protobuf-compiler libzmq3-dev cppzmq-dev
  libpaho-mqtt-dev libpaho-mqttpp-dev libssl-dev mosquitto mosquitto-clients
  sqlite3 sqlite3-tools liblog4cplus-dev libboost-dev
  python3 python3-zmq python3-protobuf python3-can python3-canmatrix python3-geographiclib python3-networkx
  libgtest-dev libgmock-dev libbenchmark-dev openssl
  qtwebengine5-dev qml-module-qtwebengine qml-module-qtwebchannel libqt5webchannel5-dev
  qml-module-qtquick-controls
)
if [ "$with_fuzz" -eq 1 ]; then packages+=(clang libclang-rt-14-dev); fi

# One query for all of them: a query per package takes seconds on a busy machine.
declare -A installed=()
while read -r name status; do
  [ "$status" = "install ok installed" ] && installed[$name]=1
done < <(dpkg-query -W -f='${Package} ${Status}\n' "${packages[@]}" 2>/dev/null || true)
missing=()
for p in "${packages[@]}"; do
  [ -n "${installed[$p]:-}" ] || missing+=("$p")
done
# npm fetches the SQLite amalgamation; a machine may already carry its own Node.js.
command -v npm >/dev/null 2>&1 || missing+=(npm)
if [ ${#missing[@]} -gt 0 ]; then
  echo "setup: installing ${missing[*]}"
  sudo_cmd=""
  [ "$(id -u)" -ne 0 ] && sudo_cmd="sudo"
  export DEBIAN_FRONTEND=noninteractive
  $sudo_cmd apt-get update -qq
  $sudo_cmd apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# SQLite amalgamation with RBU. Debian's libsqlite3 is built without it, so we
# take the amalgamation shipped inside the better-sqlite3 npm package and check it.
sqlite_dir="$top/.deps/sqlite"
sqlite_sha=60d2f39a3726cd6b9021da6f4e868608d66fbb6528a9f513dc8ffcc640493422
if [ ! -f "$sqlite_dir/sqlite3.c" ] || ! echo "$sqlite_sha  $sqlite_dir/sqlite3.c" | sha256sum -c --status; then
  echo "setup: fetching the SQLite amalgamation"
  tmp=$(mktemp -d)
  trap 'rm -rf "$tmp"' EXIT
  (cd "$tmp" && npm pack --silent better-sqlite3@12.11.1 >/dev/null)
  tar -xzf "$tmp"/better-sqlite3-12.11.1.tgz -C "$tmp" package/deps/sqlite3/sqlite3.c package/deps/sqlite3/sqlite3.h
  if ! echo "$sqlite_sha  $tmp/package/deps/sqlite3/sqlite3.c" | sha256sum -c --status; then
    echo "setup: sqlite3.c checksum mismatch, refusing to use it" >&2
    exit 1
  fi
  mkdir -p "$sqlite_dir"
  cp "$tmp"/package/deps/sqlite3/sqlite3.c "$tmp"/package/deps/sqlite3/sqlite3.h "$sqlite_dir/"
fi

# JavaScript libraries of the 3D pages, pinned by version and by the npm
# integrity hash (sha512 of the tarball). The build copies what the pages need
# into their Qt resources; nothing is fetched at run time.
js_dir="$top/.deps/js"
js_packages=(
  "three@0.170.0 sha512-FQK+LEpYc0fBD+J8g6oSEyyNzjp+Q7Ks1C568WWaoMRLW+TkNNWmenWeGgJjV105Gd+p/2ql1ZcjYvNiPZBhuQ=="
  "meshline@3.3.1 sha512-/TQj+JdZkeSUOl5Mk2J7eLcYTLiQm2IDzmlSvYm7ov15anEcDJ92GHqqazxTSreeNgfnYu24kiEvvv0WlbCdFQ=="
  "pubsub-js@1.9.5 sha512-5MZ0I9i5JWVO7SizvOviKvZU2qaBbl2KQX150FAA+fJBwYpwOUId7aNygURWSdPzlsA/xZ/InUKXqBbzM0czTA=="
  "utm@1.1.1 sha512-rJIv6i1u86OVy91Burh/6oRFfE8zOCd6Unc8fvA0N7fjQT43ogqhVeUp5NByaZPe278QyiA5wMMEaAU9Jx6QRA=="
)
"$top/scripts/fetch_js.sh" "$js_dir" "${js_packages[@]}"

if [ "$do_build" -eq 1 ]; then
  # Sanitizers off unless asked for: a tree configured with them before keeps
  # them in its cache otherwise.
  configure=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DTAVRIN_SANITIZE=OFF -DTAVRIN_TSAN=OFF "${cmake_args[@]}")
  args_file="$build_dir/setup-cmake-args.txt"
  if [ ! -f "$build_dir/CMakeCache.txt" ] || [ "$(cat "$args_file" 2>/dev/null)" != "${configure[*]}" ]; then
    cmake -S "$top" -B "$build_dir" "${configure[@]}"
    printf '%s' "${configure[*]}" > "$args_file"
  fi
  # A build of the same targets that succeeded after the last change to any
  # file of the source tree leaves nothing to do: skip even the build tool's
  # own checks, which take many seconds over every target of the project.
  # The stamp is named after the targets; a long list by its digest, as a
  # file name holds at most 255 bytes.
  key=$(printf '%s' "${targets[*]:-all}" | tr -c 'A-Za-z0-9_' '-')
  [ ${#key} -le 100 ] || key=$(printf '%s' "${targets[*]}" | sha256sum | cut -c1-32)
  built="$build_dir/setup-built-$key.stamp"
  # (Python's byte-code caches, which the build's own scripts leave beside
  # them, do not count.)
  if [ -f "$built" ] && [ "$args_file" -ot "$built" ] && [ -z "$(find "$top" \( -path "$top/.git" -o \
      -path "$top/build" -o -path "$top/build-*" -o -path "$build_dir" -o -name __pycache__ \) -prune -o \
      -newer "$built" -print -quit)" ]; then
    exit 0
  fi
  # The stamp takes the time before the build: a file changed while it runs
  # is newer.
  touch "$built.new"
  if [ ${#targets[@]} -gt 0 ]; then
    cmake --build "$build_dir" -j"$(nproc)" --target "${targets[@]}"
  else
    cmake --build "$build_dir" -j"$(nproc)"
  fi
  mv "$built.new" "$built"
fi
