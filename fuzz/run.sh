#!/usr/bin/env bash
# Builds the fuzz targets with clang and libFuzzer and runs one of them.
#   fuzz/run.sh TARGET SECONDS [LIBFUZZER OPTIONS...]
# The corpus grows in build/fuzz/corpus-TARGET (seeded from fuzz/corpus);
# crashes, hangs and leaks land in build/fuzz/artifacts-TARGET/. With
# FUZZ_LOG=FILE a line per run is appended there: target, wall and CPU
# seconds, executions and the result. FUZZ_NO_BUILD=1 skips the build.
set -euo pipefail
cd "$(dirname "$0")/.."
target=${1:?usage: fuzz/run.sh TARGET SECONDS}
seconds=${2:-60}
shift $(( $# >= 2 ? 2 : 1 ))
build_dir=build/fuzz
if [[ -z ${FUZZ_NO_BUILD:-} ]]; then
  CC=clang CXX=clang++ cmake -S . -B "$build_dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DALBUM_FUZZ=ON -DALBUM_BUILD_TESTS=OFF -DALBUM_BUILD_BENCH=OFF >/dev/null
  cmake --build "$build_dir" -j "$(nproc)" --target "$target"
fi
corpus_seed=$(grep -o "album_add_fuzz_target($target [^ ]* [^ ]*" fuzz/CMakeLists.txt | awk '{print $3}' | sed "s|\${CMAKE_CURRENT_SOURCE_DIR}|fuzz|")
work=$build_dir/corpus-$target
artifacts=$build_dir/artifacts-$target/
mkdir -p "$work" "$artifacts"
times_file=$(mktemp)
trap 'rm -f "$times_file"' EXIT
status=0
/usr/bin/time -f "%e %U %S" -o "$times_file" \
  "$build_dir/fuzz/$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
  -artifact_prefix="$artifacts" -print_final_stats=1 "$@" "$work" "$corpus_seed" 2> >(tee "$build_dir/last-$target.log" >&2) || status=$?
wait
if [[ -n ${FUZZ_LOG:-} ]]; then
  read -r wall user sys < <(tail -1 "$times_file")
  execs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$build_dir/last-$target.log" | awk '{print $2}' | tail -1)
  result=$([[ $status == 0 ]] && echo clean || echo "FOUND (exit $status, see $artifacts)")
  printf '%s\t%s\twall=%.0fs\tcpu=%.0fs\texecs=%s\t%s\n' "$(date -u +%FT%TZ)" "$target" "$wall" \
    "$(echo "$user + $sys" | bc)" "${execs:-?}" "$result" >> "$FUZZ_LOG"
fi
exit "$status"
