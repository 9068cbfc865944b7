#!/usr/bin/env bash
# Builds the libFuzzer target of the NDS kit's BLOB decoder with clang in
# build-fuzz/ and runs it for a while (not part of CI).
#
#   scripts/fuzz.sh [seconds]      default 60
set -euo pipefail

top=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-60}
"$top/scripts/setup.sh" --fuzz --no-build

build="$top/build-fuzz"
CC=clang CXX=clang++ cmake -S "$top" -B "$build" -DTAVRIN_SANITIZE=ON -DTAVRIN_BENCH=OFF \
  -DCMAKE_C_FLAGS=-fsanitize=fuzzer-no-link -DCMAKE_CXX_FLAGS=-fsanitize=fuzzer-no-link
cmake --build "$build" -j4 --target fuzz_nds_blob

corpus="$build/fuzz-corpus/nds_blob"
mkdir -p "$corpus"
cd "$build"
exec "$build/tests/NDSReader/fuzz_nds_blob" -max_total_time="$seconds" -max_len=4096 "$corpus"
