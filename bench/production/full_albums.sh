#!/usr/bin/env bash
# Full-size albums from the command line: a 3-minute album of 30 photos and
# 3 songs (sync to the music) made in every output format, each timed, each
# decoded to its end by ffmpeg, the VCD and SVCD files put on a disc image by
# vcdimager and the DVD file authored by dvdauthor. Then the same album made
# from the main window (bench_full_album_window), when that program is built.
#
#   bench/production/full_albums.sh [BUILD_DIR] [SECONDS] [PHOTOS] [FORMATS]
#
# FORMATS is a list such as "vcd dvd" (default: all five, then the window).
# BUILD_DIR defaults to build/test; the targets Pelmaro2012,
# albumstudio-setup and album_content (and bench_full_album_window for the
# window run) are built there first. Prints one line a format and exits
# non-zero when any check failed. Everything is made in a temporary folder
# (HOME included), so the real work folder is untouched.
set -uo pipefail
cd "$(dirname "$0")/../.."
build=$(realpath -m -- "${1:-build/test}")
seconds=${2:-180}
photo_count=${3:-30}
formats=${4:-avi vcd svcd dvd mp4}
cmake --build "$build" --target Pelmaro2012 albumstudio-setup album_content -j "$(nproc)" >/dev/null || {
  echo "build failed" >&2; exit 1; }
program="$build/albumstudio/Pelmaro2012"
setup="$build/tools/setup/albumstudio-setup"
content="$build/content"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export HOME="$work/home" XDG_RUNTIME_DIR="$work/runtime" QT_QPA_PLATFORM=offscreen
unset ALBUMSTUDIO_SYSTEM_DIR XDG_DATA_HOME
mkdir -p "$HOME" "$XDG_RUNTIME_DIR" "$work/in" "$work/out"
chmod 700 "$XDG_RUNTIME_DIR"
"$setup" "$content" >/dev/null || { echo "setup failed" >&2; exit 1; }

# Photos of 1600 x 1200, each a different picture; three songs that together
# last the album's length.
ffmpeg -v error -f lavfi -i "testsrc2=size=1600x1200:rate=1:duration=$photo_count" -vf "hue=h=t*37" \
  -q:v 3 "$work/in/photo%02d.jpg" || exit 1
songs=()
for k in 1 2 3; do
  ffmpeg -v error -f lavfi -i "sine=frequency=$((220 * k)):duration=$((seconds / 3))" -ac 2 -b:a 128k \
    "$work/in/song$k.mp3" || exit 1
  songs+=("$work/in/song$k.mp3")
done
photos=("$work"/in/photo*.jpg)
template="$content/试用模板/试用模板.avi"

failed=0
printf '%-6s %9s %8s %9s  %s\n' format seconds frames decoded "disc check"
for format in $formats; do
  ext=mpg
  [ "$format" = avi ] && ext=avi
  [ "$format" = mp4 ] && ext=mp4
  out="$work/out/album-$format"
  start=$(date +%s.%N)
  "$program" --make "$out" --template "$template" --photos "${photos[@]}" --music "${songs[@]}" \
    --sync music --format "$format" >"$work/make-$format.log" 2>&1
  status=$?
  took=$(echo "$(date +%s.%N) - $start" | bc)
  made="$out.$ext"
  decoded=no
  errors=
  frames=0
  if [ $status -eq 0 ] && [ -f "$made" ]; then
    # Reading a DVD program stream, ffmpeg's null output repeats an AC-3
    # time stamp every 4.3 s ("non monotonically increasing dts"); it says the
    # same of a DVD file the ffmpeg tool makes itself with -target pal-dvd, so
    # that line alone is no fault of the file. Any other line is.
    all=$(ffmpeg -v error -i "$made" -f null - 2>&1)
    decode_status=$?
    errors=$(printf '%s\n' "$all" | grep -v -e 'non monotonically increasing dts to muxer in stream' -e '^$' || true)
    if [ $decode_status -eq 0 ] && [ -z "$errors" ]; then decoded=yes; fi
    frames=$(ffprobe -v error -select_streams v:0 -count_frames -show_entries stream=nb_read_frames \
      -of default=nw=1:nk=1 "$made" | head -1)
  fi
  disc=-
  case $format in
    vcd|svcd)
      kind=vcd2; [ "$format" = svcd ] && kind=svcd
      if (cd "$work/out" && vcdimager -t "$kind" -c "$format.cue" -b "$format.bin" "$made" \
            >"$work/disc-$format.log" 2>&1); then disc=vcdimager-ok; else disc=vcdimager-FAILED; fi ;;
    dvd)
      if VIDEO_FORMAT=PAL dvdauthor -o "$work/out/dvd" -t "$made" >"$work/disc-dvd.log" 2>&1 &&
         VIDEO_FORMAT=PAL dvdauthor -o "$work/out/dvd" -T >>"$work/disc-dvd.log" 2>&1; then
        disc=dvdauthor-ok; else disc=dvdauthor-FAILED; fi ;;
  esac
  printf '%-6s %9.1f %8s %9s  %s\n' "$format" "$took" "$frames" "$decoded" "$disc"
  if [ $status -ne 0 ] || [ "$decoded" != yes ] || [[ $disc == *FAILED ]]; then
    failed=1
    echo "  make status $status; see below" >&2
    [ "$decoded" != yes ] && printf '%s\n' "${errors:-}" | head -5 >&2
    tail -3 "$work/make-$format.log" >&2
    [ -f "$work/disc-$format.log" ] && tail -5 "$work/disc-$format.log" >&2
  fi
  rm -rf "$made" "$work/out/dvd" "$work/out"/*.bin "$work/out"/*.cue
done

window="$build/bench/production/bench_full_album_window"
if [ -z "${4:-}" ] && cmake --build "$build" --target bench_full_album_window -j "$(nproc)" >/dev/null 2>&1 && [ -x "$window" ]; then
  "$window" "$template" "$seconds" "${photos[@]}" -- "${songs[@]}" || failed=1
fi
exit $failed
