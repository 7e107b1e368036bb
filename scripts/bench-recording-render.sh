#!/usr/bin/env bash
# Times the delivery of a stopped recording (20 seconds of 1920x1080 at 30 fps, H.264 as the
# recorder writes it, with sound) in the plain look with its pointer drawn, against ffmpeg
# re-encoding the same raw video with libx264 -preset veryfast, then against ffmpeg with the
# encoder settings our exports use. Runs alternate through
# farm-bench, which reports the median time ratio and each side's CPU seconds.
#   scripts/bench-recording-render.sh [BUILD_DIR]
# RUNS=9 for more runs (default 5); PIN=0,1,2,3 to pin both sides to those processors.
set -euo pipefail

here=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$here/build}" && pwd)
runs=${RUNS:-5}
cmake --build "$build" --target zorv-deliver >/dev/null

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# A busy screen: everything moves, so no picture repeats the one before.
ffmpeg -v error -y -f lavfi -i "testsrc2=size=1920x1080:rate=30:duration=20" \
  -f lavfi -i "sine=frequency=440:sample_rate=48000:duration=20" \
  -c:v libx264 -preset veryfast -pix_fmt yuv420p -c:a aac -ac 2 "$work/raw.mp4"

pin=()
[[ -n "${PIN:-}" ]] && pin=(--pin "$PIN")
echo "== delivery of 20 s of 1080p30: zorv-deliver (A) against ffmpeg -c:v libx264 -preset veryfast (B)"
farm-bench -n "$runs" --timeout 1800 "${pin[@]}" \
  --vs "ffmpeg -v error -y -i $work/raw.mp4 -c:v libx264 -preset veryfast -c:a copy $work/ffmpeg.mp4" \
  -- "$build/bench/zorv-deliver" "$work/raw.mp4" "$work/zorvik.mp4"
# The same encoder settings as ours (superfast, the same average bit rate), so the ratio shows
# what our pipeline adds to decoding and encoding.
echo "== the same, against ffmpeg with our encoder settings (B)"
farm-bench -n "$runs" --timeout 1800 "${pin[@]}" \
  --vs "ffmpeg -v error -y -i $work/raw.mp4 -c:v libx264 -preset superfast -profile:v high -b:v 4976640 -g 60 -c:a copy $work/ffmpeg-same.mp4" \
  -- "$build/bench/zorv-deliver" "$work/raw.mp4" "$work/zorvik.mp4"
probe() { ffprobe -v error -select_streams v:0 -show_entries stream=codec_name,width,height,nb_frames -of csv=p=0 "$1"; }
echo "zorvik: $(probe "$work/zorvik.mp4"), $(stat -c %s "$work/zorvik.mp4") bytes"
echo "ffmpeg: $(probe "$work/ffmpeg.mp4"), $(stat -c %s "$work/ffmpeg.mp4") bytes"
