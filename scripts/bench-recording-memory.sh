#!/usr/bin/env bash
# Memory of Zorvik across five screen recordings in a row on a private Xvfb session (1920x1080,
# 30 fps, an animation playing): the process's resident size idle, the most seen during each
# recording and after it is saved. After the first, a recording should leave the process no
# larger than the one before. For scale, ffmpeg's x11grab recording the same screen as long with
# the same encoder (libx264 veryfast) is measured once, its peak resident size.
#   scripts/bench-recording-memory.sh [BUILD_DIR]
# RECORDINGS=5 (default), SECONDS_EACH=8; ZORVIK=path to measure another build.
set -euo pipefail

tools=(ffmpeg ffplay xdotool python3)
source "$(dirname "$0")/display-session.sh" "$@"
PYTHONPATH="$here/scripts" python3 - "$work" "${ZORVIK:-$build/zorvik}" <<'PY'
import os, re, subprocess, sys, time
from recording_session import Zorvik, animation, ffmpeg_x11grab

work, binary = sys.argv[1], sys.argv[2]
recordings = int(os.environ.get("RECORDINGS", "5"))
seconds = float(os.environ.get("SECONDS_EACH", "8"))

playing = animation()
zorvik = Zorvik(binary, work)
rows = []
try:
    time.sleep(4)
    idle = zorvik.rss_mib()
    print(f"idle          {idle:7.1f} MiB", flush=True)
    for i in range(recordings):
        zorvik.start_recording()
        during = 0.0
        until = time.monotonic() + seconds
        while time.monotonic() < until:
            during = max(during, zorvik.rss_mib())
            time.sleep(0.1)
        zorvik.stop_recording()
        time.sleep(2)  # the save's reports and thumbnails settle
        after = zorvik.rss_mib()
        rows.append((during, after))
        # How much waited for the encoder at most: what "during" moves with on a busy machine.
        waited = re.findall(r"at most (\d+) frames \((\d+) MiB\) waited", zorvik.log_text())
        queue = f"   queue peak {waited[-1][0]} frames, {waited[-1][1]} MiB" if waited else ""
        print(f"recording {i + 1}   during {during:7.1f} MiB   after {after:7.1f} MiB{queue}", flush=True)
finally:
    zorvik.stop()

peer = ffmpeg_x11grab(os.path.join(work, "peer.mp4"), seconds)
peak = os.wait4(peer.pid, 0)[2].ru_maxrss / 1024  # this child's own peak, in MiB
peer.returncode = 0
playing.kill()
playing.wait()
print(f"ffmpeg x11grab peak {peak:7.1f} MiB")
if rows:
    growth = rows[-1][1] - rows[0][1]
    print(f"after the last recording vs after the first: {growth:+.1f} MiB ({100 * growth / rows[0][1]:+.1f}%); "
          f"during, the last vs the first: {rows[-1][0] - rows[0][0]:+.1f} MiB; "
          f"most during / ffmpeg peak: {max(r[0] for r in rows) / max(1, peak):.2f}")
PY
