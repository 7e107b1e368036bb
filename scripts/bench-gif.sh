#!/usr/bin/env bash
# Times the conversion of a 10-second 1920x1080 recording into an animated GIF against the ffmpeg
# command line with the same settings (a picture every 7 hundredths of a second, 1000x563,
# bicubic scaling, one palette for the whole animation from palettegen, paletteuse's default
# dithering, looping forever), on two kinds of recording: a mostly still screen with a moving
# window, and a screen where everything moves. Runs alternate through farm-bench, which reports
# the median time ratio; the sizes of the GIFs are compared too.
#   scripts/bench-gif.sh [BUILD_DIR]
# RUNS=9 for more runs (default 5). Times the build it is given as it stands: build the zorv-gif
# target first.
set -euo pipefail

here=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$here/build}" && pwd)
runs=${RUNS:-5}
[ -x "$build/bench/zorv-gif" ] || { echo "bench-gif: $build/bench/zorv-gif is missing: build the zorv-gif target first" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Recordings as the recorder makes them: H.264, 30 fps, 4:2:0.
ffmpeg -v error -y -f lavfi -i "smptehdbars=size=1920x1080:rate=30:duration=10" \
  -vf "drawbox=x='mod(t*300,1600)':y='300+100*sin(t)':w=320:h=240:color=white@1:t=fill,drawbox=x=200:y=800:w='mod(t*150,1500)':h=20:color=black:t=fill" \
  -c:v libx264 -preset veryfast -pix_fmt yuv420p "$work/still.mp4"
ffmpeg -v error -y -f lavfi -i "testsrc2=size=1920x1080:rate=30:duration=10" \
  -c:v libx264 -preset veryfast -pix_fmt yuv420p "$work/moving.mp4"

filters="fps=100/7,scale=1000:563:flags=bicubic,split[a][b];[a]palettegen=stats_mode=full[p];[b][p]paletteuse"
for kind in still moving; do
  echo "== $kind screen: zorv-gif (A) against ffmpeg (B)"
  farm-bench -n "$runs" --timeout 600 \
    --vs "ffmpeg -v error -y -i $work/$kind.mp4 -filter_complex $filters -loop 0 $work/$kind-ffmpeg.gif" \
    -- "$build/bench/zorv-gif" "$work/$kind.mp4" "$work/$kind-zorvik.gif"
  ours=$(stat -c %s "$work/$kind-zorvik.gif")
  theirs=$(stat -c %s "$work/$kind-ffmpeg.gif")
  frames() { ffprobe -v error -count_frames -select_streams v:0 -show_entries stream=nb_read_frames,width,height -of csv=p=0 "$1"; }
  echo "size: zorvik $ours bytes ($(frames "$work/$kind-zorvik.gif")), ffmpeg $theirs bytes ($(frames "$work/$kind-ffmpeg.gif")), ratio $(python3 -c "print(f'{$ours/$theirs:.3f}')")"
done
