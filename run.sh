#!/usr/bin/env bash
# Sets up a fresh machine, builds in Release, installs the album maker for this
# user and starts it. With --install-only it stops after installing; with
# --sample OUT it makes the sample album (sample template, photos and songs of
# the install folder) into OUT from the command line instead of starting the
# window.
set -euo pipefail
install_only=0
sample_out=
while [ $# -gt 0 ]; do
  case "$1" in
    --install-only) install_only=1 ;;
    --sample)
      [ $# -ge 2 ] || { echo "usage: $0 [--install-only | --sample OUT]" >&2; exit 2; }
      sample_out=$(realpath -m -- "$2")
      shift ;;
    *) echo "usage: $0 [--install-only | --sample OUT]" >&2; exit 2 ;;
  esac
  shift
done
cd "$(dirname "$0")"
./scripts/install-deps.sh
build_dir=${BUILD_DIR:-build/release}
cmake -S . -B "$build_dir" -DCMAKE_BUILD_TYPE=Release -DALBUM_BUILD_TESTS=OFF >/dev/null
cmake --build "$build_dir" -j "$(nproc)"
install_dir=$(./scripts/install.sh "$build_dir")
[ "$install_only" -eq 1 ] && exit 0
if [ -n "$sample_out" ]; then
  shopt -s nullglob
  photos=("$install_dir"/示例照片/*.jpg)
  songs=("$install_dir"/MP3歌曲/*.mp3 "$install_dir"/MP3歌曲/*.wav)
  music=()
  [ ${#songs[@]} -gt 0 ] && music=(--music "${songs[@]}")
  exec "$install_dir/Pelmaro2012" --make "$sample_out" --template "$install_dir/试用模板/试用模板.avi" \
    --photos "${photos[@]}" "${music[@]}" --sync photos
fi
exec "$install_dir/Pelmaro2012"
