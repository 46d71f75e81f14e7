#!/usr/bin/env bash
# Builds the fuzz targets with clang and libFuzzer and runs one of them.
#   fuzz/run.sh TARGET SECONDS
set -euo pipefail
cd "$(dirname "$0")/.."
target=${1:?usage: fuzz/run.sh TARGET SECONDS}
seconds=${2:-60}
build_dir=build/fuzz
CC=clang CXX=clang++ cmake -S . -B "$build_dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DALBUM_FUZZ=ON -DALBUM_BUILD_TESTS=OFF -DALBUM_BUILD_BENCH=OFF >/dev/null
cmake --build "$build_dir" -j "$(nproc)" --target "$target"
corpus_seed=$(grep -o "album_add_fuzz_target($target [^ ]* [^ ]*" fuzz/CMakeLists.txt | awk '{print $3}' | sed "s|\${CMAKE_CURRENT_SOURCE_DIR}|fuzz|")
work=build/fuzz/corpus-$target
mkdir -p "$work"
"$build_dir/fuzz/$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 "$work" "$corpus_seed"
