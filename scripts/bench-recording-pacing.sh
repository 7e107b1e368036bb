#!/usr/bin/env bash
# Steadiness of a whole-screen recording on a busy machine, against ffmpeg's x11grab. On a private
# Xvfb session (1920x1080) a test window in the top-left quarter changes 30 times a second while
# busy loops keep the cores loaded; Zorvik (through its hot key) and ffmpeg -f x11grab (the same
# encoder: libx264 veryfast, 4:2:0) each record the screen at 30 fps, one after the other, in
# turns. For each file the test window is decoded picture by picture: a picture counts as distinct
# when it changed from the one before, and a frozen stretch is the time from one change to the
# next (ffmpeg repeats pictures to keep its constant rate, Zorvik leaves gaps between time stamps:
# both freeze the picture). Prints, for each recording, the longest frozen stretch, the stretches
# over 100 ms and the distinct pictures, then whether Zorvik's longest stretch stays within
# ffmpeg's plus one frame and it shows at least as many distinct pictures.
#   scripts/bench-recording-pacing.sh [BUILD_DIR]
# RUNS=3 recordings each (default), SECONDS_EACH=15 seconds a recording, LOAD=24 busy loops;
# ZORVIK=path to measure another build.
set -euo pipefail

tools=(ffmpeg ffplay ffprobe xdotool python3)
source "$(dirname "$0")/display-session.sh" "$@"
PYTHONPATH="$here/scripts" python3 - "$work" "${ZORVIK:-$build/zorvik}" <<'PY'
import os, subprocess, sys, time
from recording_session import Zorvik, animation, busy_loops, end, ffmpeg_x11grab

work, binary = sys.argv[1], sys.argv[2]
runs = int(os.environ.get("RUNS", "3"))
seconds = float(os.environ.get("SECONDS_EACH", "15"))
load = int(os.environ.get("LOAD", "24"))
rate = 30
frame = 1 / rate

playing = animation(rate)
zorvik = Zorvik(binary, work)
time.sleep(5) # start-up is not what is measured

def frames(path):
    """Times and small grey pictures of the test window, one per stored frame, and the end."""
    times = subprocess.run(["ffprobe", "-v", "error", "-select_streams", "v", "-show_entries",
                            "frame=best_effort_timestamp_time", "-of", "csv=p=0", path],
                           check=True, capture_output=True, text=True).stdout.split()
    duration = float(subprocess.run(["ffprobe", "-v", "error", "-show_entries", "format=duration", "-of", "csv=p=0",
                                     path], check=True, capture_output=True, text=True).stdout.strip() or 0)
    raw = subprocess.run(["ffmpeg", "-v", "error", "-i", path, "-map", "0:v", "-vsync", "passthrough",
                          "-vf", "crop=960:540:0:0,scale=96:54,format=gray", "-f", "rawvideo", "-"],
                         check=True, capture_output=True).stdout
    size = 96 * 54
    pictures = [raw[i:i + size] for i in range(0, len(raw) - size + 1, size)]
    return [float(t.split(",")[0]) for t in times[:len(pictures)]], pictures, duration

def steadiness(path):
    times, pictures, duration = frames(path)
    changes = [times[0]]
    for i in range(1, len(pictures)):
        a, b = pictures[i - 1], pictures[i]
        # Mean difference over one grey level: a new picture, not the encoder refining the same one.
        if a != b and sum(abs(x - y) for x, y in zip(a, b)) > len(a):
            changes.append(times[i])
    # The last picture stays until the file ends.
    bounds = changes + [max(duration, times[-1] + frame)]
    stretches = [b - a for a, b in zip(bounds, bounds[1:])]
    return {"frames": len(pictures), "distinct": len(changes), "longest": max(stretches, default=0),
            "holes": sorted((s for s in stretches if s > 0.1), reverse=True)}

def record_zorvik(run):
    zorvik.start_recording()
    time.sleep(seconds)
    return zorvik.stop_recording()

def record_ffmpeg(run):
    out = os.path.join(work, f"ffmpeg-{run}.mp4")
    if ffmpeg_x11grab(out, seconds).wait() != 0:
        raise RuntimeError("ffmpeg failed to record")
    return out

results = {"zorvik": [], "ffmpeg": []}
recorders = {"zorvik": record_zorvik, "ffmpeg": record_ffmpeg}
loops = busy_loops(load)
try:
    for run in range(runs):
        # Turns alternate which of the two records first.
        for name in (("zorvik", "ffmpeg") if run % 2 == 0 else ("ffmpeg", "zorvik")):
            result = steadiness(recorders[name](run))
            results[name].append(result)
            holes = " ".join(f"{h:.3f}" for h in result["holes"]) or "-"
            print(f"run {run + 1} {name:7s} longest frozen {result['longest']:.3f} s, "
                  f"{len(result['holes']):2d} over 100 ms, {result['distinct']:4d} distinct of "
                  f"{result['frames']:4d} frames; over 100 ms: {holes}", flush=True)
finally:
    end(loops)
    zorvik.stop()
    playing.kill()
    playing.wait()

print(f"\n{load} busy loops on {os.cpu_count()} cores, {seconds:g} s recordings of a {rate} fps window, "
      f"{runs} each")
print(f"{'':7s} {'longest frozen':>15s} {'over 100 ms':>12s} {'distinct':>9s}")
for name, rows in results.items():
    if rows:
        print(f"{name:7s} {max(r['longest'] for r in rows):13.3f} s {sum(len(r['holes']) for r in rows):12d} "
              f"{sum(r['distinct'] for r in rows) / len(rows):9.1f}")
if results["zorvik"] and results["ffmpeg"]:
    zl = max(r["longest"] for r in results["zorvik"])
    fl = max(r["longest"] for r in results["ffmpeg"])
    zd = sum(r["distinct"] for r in results["zorvik"])
    fd = sum(r["distinct"] for r in results["ffmpeg"])
    print(f"longest frozen stretch within ffmpeg's plus one frame: {'yes' if zl <= fl + frame else 'NO'} "
          f"({zl:.3f} s against {fl:.3f} s)")
    print(f"at least as many distinct pictures: {'yes' if zd >= fd else 'NO'} ({zd} against {fd})")
for line in zorvik.log_text().splitlines():
    if "dropped" in line:
        print(line)
PY
