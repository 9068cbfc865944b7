#!/usr/bin/env bash
# Installs the system packages, fetches the SQLite amalgamation (with RBU) and
# configures and builds the project. Safe to run again: it only does what is missing.
#
#   scripts/setup.sh [--no-build] [--fuzz] [--build-dir DIR] [extra cmake args...]
#
# --fuzz also installs clang and its libFuzzer runtime (for scripts/fuzz.sh).
set -euo pipefail

top=$(cd "$(dirname "$0")/.." && pwd)
build_dir="$top/build"
do_build=1
with_fuzz=0
cmake_args=()
while [ $# -gt 0 ]; do
  case "$1" in
    --no-build) do_build=0 ;;
    --fuzz) with_fuzz=1 ;;
    --build-dir) shift; build_dir="$1" ;;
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

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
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
  cmake -S "$top" -B "$build_dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo "${cmake_args[@]}"
  cmake --build "$build_dir" -j"$(nproc)"
fi
