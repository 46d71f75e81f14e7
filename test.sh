#!/usr/bin/env bash
# Sets up a fresh machine, builds everything and runs every test through ctest.
# Exits non-zero when anything fails.
#   ./test.sh [CTEST OPTIONS...]             the normal build, in build/test
#   ./test.sh --sanitize [CTEST OPTIONS...]  a clang build with AddressSanitizer
#       and UndefinedBehaviorSanitizer in build/sanitize; any memory error,
#       leak or undefined behaviour fails the test that meets it
set -euo pipefail
cd "$(dirname "$0")"
sanitize=0
if [[ ${1:-} == --sanitize ]]; then
  sanitize=1
  shift
fi
./scripts/install-deps.sh
export QT_QPA_PLATFORM=offscreen
if (( sanitize )); then
  build_dir=${BUILD_DIR:-build/sanitize}
  CC=clang CXX=clang++ cmake -S . -B "$build_dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DALBUM_SANITIZE=ON >/dev/null
  cmake --build "$build_dir" -j "$(nproc)"
  supp=$PWD/tests/sanitizers
  export ASAN_OPTIONS=halt_on_error=1:detect_leaks=1
  export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1:suppressions=$supp/ubsan.supp
  export LSAN_OPTIONS=suppressions=$supp/lsan.supp:print_suppressions=0
  # Instrumented code runs several times slower: a longer timeout, nothing skipped.
  ctest --test-dir "$build_dir" --output-on-failure -j "$(nproc)" --timeout 2700 "$@"
else
  build_dir=${BUILD_DIR:-build/test}
  cmake -S . -B "$build_dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
  cmake --build "$build_dir" -j "$(nproc)"
  ctest --test-dir "$build_dir" --output-on-failure -j "$(nproc)" --timeout 900 "$@"
fi
