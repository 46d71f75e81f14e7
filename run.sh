#!/usr/bin/env bash
# Sets up a fresh machine, builds in Release, installs the album maker for this
# user and starts it. With --install-only it stops after installing.
set -euo pipefail
cd "$(dirname "$0")"
install_only=0
for arg in "$@"; do
  case "$arg" in
    --install-only) install_only=1 ;;
    *) echo "usage: $0 [--install-only]" >&2; exit 2 ;;
  esac
done
./scripts/install-deps.sh
build_dir=${BUILD_DIR:-build/release}
cmake -S . -B "$build_dir" -DCMAKE_BUILD_TYPE=Release -DALBUM_BUILD_TESTS=OFF >/dev/null
cmake --build "$build_dir" -j "$(nproc)"
install_dir=$(./scripts/install.sh "$build_dir")
[ "$install_only" -eq 1 ] && exit 0
exec "$install_dir/Pelmaro2012"
