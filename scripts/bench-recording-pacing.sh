#!/usr/bin/env bash
# Frame pacing of a screen recording under load, against ffmpeg's x11grab recording the same
# screen at the same moment. On a private Xvfb session (1920x1080) an animation plays at 60 frames
# a second in the top-left quarter while busy loops keep some cores loaded; Zorvik records the
# screen through its hot key (30 fps) and ffmpeg -f x11grab records it too, with the same encoder
# (libx264 veryfast, 4:2:0). Each run alternates which of the two starts first. For each file the
# animated quarter is decoded frame by frame and compared with the frame before: a frame counts as
# distinct when it changed, and the longest freeze is the longest time without a change.
#   scripts/bench-recording-pacing.sh [BUILD_DIR]
# RUNS=3 runs (default), SECONDS_EACH=8 seconds a recording, LOAD=N busy loops (default half the
# cores); ZORVIK=path to measure another build.
set -euo pipefail

tools=(ffmpeg ffplay ffprobe xdotool python3)
source "$(dirname "$0")/display-session.sh" "$@"
PYTHONPATH="$here/scripts" python3 - "$work" "${ZORVIK:-$build/zorvik}" <<'PY'
import os, subprocess, sys, threading, time
from recording_session import Zorvik, animation, busy_loops, end, ffmpeg_x11grab

work, binary = sys.argv[1], sys.argv[2]
runs = int(os.environ.get("RUNS", "3"))
seconds = float(os.environ.get("SECONDS_EACH", "8"))
load = int(os.environ.get("LOAD", str(max(1, os.cpu_count() // 2))))

playing = animation()
time.sleep(2)
zorvik = Zorvik(binary, work)

def frames(path):
    """Times and small grey pictures of the animated quarter, one per stored frame."""
    times = subprocess.run(["ffprobe", "-v", "error", "-select_streams", "v", "-show_entries",
                            "frame=best_effort_timestamp_time", "-of", "csv=p=0", path],
                           check=True, capture_output=True, text=True).stdout.split()
    raw = subprocess.run(["ffmpeg", "-v", "error", "-i", path, "-map", "0:v", "-vsync", "passthrough",
                          "-vf", "crop=960:540:0:0,scale=96:54,format=gray", "-f", "rawvideo", "-"],
                         check=True, capture_output=True).stdout
    size = 96 * 54
    pictures = [raw[i:i + size] for i in range(0, len(raw) - size + 1, size)]
    return [float(t.split(",")[0]) for t in times[:len(pictures)]], pictures

def pacing(path):
    times, pictures = frames(path)
    changes = [times[0]]
    for i in range(1, len(pictures)):
        a, b = pictures[i - 1], pictures[i]
        # Mean difference over one grey level: a new picture, not the encoder refining the same one.
        if a != b and sum(abs(x - y) for x, y in zip(a, b)) > len(a):
            changes.append(times[i])
    span = times[-1] - times[0] if len(times) > 1 else 0
    freeze = max((b - a for a, b in zip(changes, changes[1:])), default=span)
    return {"frames": len(pictures), "distinct": len(changes), "fps": len(changes) / span if span else 0,
            "freeze": freeze}

results = {"zorvik": [], "ffmpeg": []}
loops = busy_loops(load)
try:
    for run in range(runs):
        out = os.path.join(work, f"ffmpeg-{run}.mp4")
        if run % 2:
            peer = ffmpeg_x11grab(out, seconds)
            zorvik.start_recording()
        else:
            zorvik.start_recording()
            peer = ffmpeg_x11grab(out, seconds)
        time.sleep(seconds)
        peer.wait()
        raw = zorvik.stop_recording()
        for name, path in (("zorvik", raw), ("ffmpeg", out)):
            result = pacing(path)
            results[name].append(result)
            print(f"run {run + 1} {name:7s} {result['distinct']:4d} distinct of {result['frames']:4d} frames, "
                  f"{result['fps']:5.1f} fps, longest freeze {result['freeze']:.3f} s", flush=True)
finally:
    end(loops)
    zorvik.stop()
    playing.kill()
    playing.wait()

print(f"\n{load} busy loops on {os.cpu_count()} cores, {seconds:g} s recordings, {runs} runs")
for name, rows in results.items():
    if rows:
        print(f"{name:7s} distinct {sum(r['distinct'] for r in rows) / len(rows):6.1f}  "
              f"fps {min(r['fps'] for r in rows):5.1f}-{max(r['fps'] for r in rows):5.1f}  "
              f"longest freeze {max(r['freeze'] for r in rows):.3f} s")
if results["zorvik"] and results["ffmpeg"]:
    ratio = sum(r["distinct"] for r in results["zorvik"]) / max(1, sum(r["distinct"] for r in results["ffmpeg"]))
    print(f"distinct frames, Zorvik / ffmpeg: {ratio:.2f}")
for line in zorvik.log_text().splitlines():
    if "dropped" in line:
        print(line)
PY
