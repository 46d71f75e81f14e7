#!/usr/bin/env bash
# Installs the Debian packages the project builds, runs and tests with.
# Idempotent: when every package is present it prints nothing and changes nothing.
# Works as root or through sudo.
set -euo pipefail

packages=(
  # build
  build-essential cmake pkg-config git
  # GUI toolkit and sound output
  qt6-base-dev qt6-multimedia-dev libgl-dev
  # Qt's own dialogs in Chinese
  qt6-translations-l10n
  # media decode and encode
  libavformat-dev libavcodec-dev libswscale-dev libswresample-dev libavutil-dev
  # images and compression: JPEG, HEIC/HEIF photos, and Qt's readers for
  # WebP and TIFF (PNG, BMP and GIF come with Qt itself)
  libjpeg-dev zlib1g-dev libheif-dev qt6-image-formats-plugins
  # Chinese text in the interface and in lyric lines
  fonts-noto-cjk
  # tests, benchmarks and fuzzing
  libgtest-dev libgmock-dev libbenchmark-dev clang libclang-rt-14-dev clang-format
  # a private sound server for the tests that listen to the program's sound
  pulseaudio pulseaudio-utils
  # reference tools the tests and benchmarks compare with
  ffmpeg libjpeg-turbo-progs dvdauthor vcdimager python3 python3-yaswfp
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -eq 0 ]; then
  as_root=()
elif command -v sudo >/dev/null 2>&1; then
  as_root=(sudo)
else
  echo "install-deps: these packages are missing and neither root nor sudo is available: ${missing[*]}" >&2
  exit 1
fi

echo "install-deps: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
"${as_root[@]}" apt-get update -qq
"${as_root[@]}" apt-get install -y -qq "${missing[@]}" >/dev/null
